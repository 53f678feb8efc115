#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${QM_FUZZ_SECONDS:-20}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQM_FUZZ=ON -DQM_SANITIZE=ON -DQM_BENCH=OFF
shopt -s nullglob
targets=()
for src in tests/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  work=$(mktemp -d)
  cp -r "tests/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzzing $name for ${secs}s"
  if ! ( cd "$work" && "$OLDPWD/build-fuzz/bin/$t" -max_total_time="$secs" -max_len=65536 -print_final_stats=0 . >"$work.log" 2>&1 ); then
    echo "fuzz target $t failed:"; tail -n 60 "$work.log"; failed=1
  fi
  rm -rf "$work" "$work.log"
done
exit $failed
