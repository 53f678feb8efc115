#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: in a normal build,
# and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 | tee "$log"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 | tee -a "$log"

bash tools/fuzz.sh

# Both ctest runs passed (set -e and pipefail stop at the first failure): sum them up.
total=$(awk '/tests passed, 0 tests failed out of/ {n += $NF} END {print n + 0}' "$log")
echo "all: ${total:-0} passed, 0 failed"
