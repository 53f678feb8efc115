#!/usr/bin/env bash
# Builds the libFuzzer targets in the AddressSanitizer build (build-asan, clang; the test
# command has built them there already) and runs them all at once, each for the same bounded
# time (QM_FUZZ_SECONDS, 20 by default) from its seed corpus; with QM_FUZZ_SECONDS=0 it only
# builds them. Any sanitizer report fails the run: the targets are built not to recover from
# one, and the options below make the sanitizers stop at the first; before fuzzing, a target
# with undefined behaviour on purpose must be seen to fail on its input.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${QM_FUZZ_SECONDS:-20}
source tools/build_options.sh
cmake -S . -B build-asan -G Ninja "${asan_options[@]}" >/dev/null
shopt -s nullglob
targets=()
# Targets held back from the run while a fault they found is open (named between spaces;
# run them by hand with QM_FUZZ_ALL=1).
held_back=" "
for src in tests/fuzz/fuzz_*.cpp; do
  t=$(basename "$src" .cpp)
  if [ -z "${QM_FUZZ_ALL:-}" ] && [[ "$held_back" == *" $t "* ]]; then
    echo "not fuzzing $t (held back)"
    continue
  fi
  targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build build-asan -j "$(($(nproc) + 2))" --target "${targets[@]}" fuzz_selfcheck
[ "$secs" != 0 ] || exit 0
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# A report must end a run with a failure.
check_log=$(mktemp)
if build-asan/bin/fuzz_selfcheck tests/fuzz/selfcheck/shift >"$check_log" 2>&1 ||
  ! grep -q "runtime error: shift exponent" "$check_log"; then
  echo "a sanitizer report did not fail its fuzz target:"; cat "$check_log"; rm -f "$check_log"; exit 1
fi
rm -f "$check_log"
echo "a sanitizer report fails its fuzz target, as it must"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A pids
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$work/$name"
  cp -r "tests/fuzz/corpus/$name/." "$work/$name/" 2>/dev/null || true
  ( cd "$work/$name" && exec "$OLDPWD/build-asan/bin/$t" -max_total_time="$secs" -max_len=65536 \
      -print_final_stats=0 . >"$work/$name.log" 2>&1 ) &
  pids[$t]=$!
done
echo "fuzzing ${targets[*]#fuzz_} at once for ${secs}s each"
failed=0
for t in "${targets[@]}"; do
  if ! wait "${pids[$t]}"; then
    echo "fuzz target $t failed:"; tail -n 60 "$work/${t#fuzz_}.log"; failed=1
  fi
done
exit $failed
