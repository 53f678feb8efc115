#!/usr/bin/env bash
# Checks that the folders formatted with the tree's .clang-format stay so: the plug-in
# framework and host, the instrument, the containers (not the window layer) and their tests.
# Lists every file that differs and fails; `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(
  {
    find IDeck sources tests/ideck tests/host tests/engine tests/engine_rt tests/kit -type f \( -name '*.h' -o -name '*.cpp' \)
    find KIT -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \)
  } | sort
)
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted (clang-format -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "format check: ${#files[@]} files formatted"
