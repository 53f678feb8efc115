#!/usr/bin/env bash
# Checks that every C++ file in the tree stays formatted with the tree's .clang-format.
# Lists every file that differs and fails; `clang-format -i FILE` formats one. The files go
# to clang-format in batches: one process per file cost minutes on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp' | sort)
out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run --Werror 2>&1) && rc=0 || rc=$?
if [ $rc -ne 0 ]; then
  # Each difference is reported as "FILE:LINE:COL: error: ..."; anything else is shown whole.
  mapfile -t bad < <(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  if [ ${#bad[@]} -eq 0 ]; then
    printf '%s\n' "$out"
    echo "clang-format failed"
    exit 1
  fi
  echo "not formatted (clang-format -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "format check: ${#files[@]} files formatted"
