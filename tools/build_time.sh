#!/usr/bin/env bash
# The test command's builds from nothing, timed: a fresh clone of REF (HEAD by default) is
# configured and built as tools/test.sh and tools/fuzz.sh build it, stage by stage, and each
# stage's wall time and CPU time (user + system, every process) is printed. Run it on the
# cores to measure, e.g. two loaded cores:
#
#   taskset -c 0,1 bash tools/build_time.sh [REF]
#
# The build logs stay in build-time/.
set -euo pipefail
cd "$(dirname "$0")/.."
ref=${1:-HEAD}
out="$PWD/build-time"
mkdir -p "$out"
clone=$(mktemp -d /tmp/qm-build-time-XXXXXX)
trap 'rm -rf "$clone"' EXIT
git clone --quiet . "$clone"
git -C "$clone" checkout --quiet "$ref"
cd "$clone"
jobs=$(($(nproc) + 2))
TIMEFORMAT='%R %U %S'
# timed NAME COMMAND...: runs the command, its output to build-time/NAME.log, and prints its
# wall and CPU seconds.
timed() {
  local name=$1 times
  shift
  times=$({ time "$@" >"$out/$name.log" 2>&1; } 2>&1) || { echo "$name failed: $out/$name.log"; exit 1; }
  read -r wall user sys <<<"$times"
  awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-10s wall %7.1f s  CPU %7.1f s\n", n, w, u + s }'
}
configure_all() {
  source tools/build_options.sh
  local pids=() pid
  cmake -S . -B build -G Ninja "${normal_options[@]}" &
  pids+=($!)
  cmake -S . -B build-asan -G Ninja "${asan_options[@]}" &
  pids+=($!)
  cmake -S . -B build-tsan -G Ninja "${tsan_options[@]}" &
  pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid"; done
}
timed configure configure_all
timed normal cmake --build build -j "$jobs"
timed asan cmake --build build-asan -j "$jobs" --target qm_tests qm_fuzzers
timed tsan cmake --build build-tsan -j "$jobs" --target qm_tests
