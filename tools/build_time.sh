#!/usr/bin/env bash
# The builds from nothing, timed: a fresh clone of REF (HEAD by default) is configured and
# built as tools/run.sh builds the application and as tools/test.sh and tools/fuzz.sh build
# the tests, stage by stage, and each stage's wall time and CPU time (user + system, every
# process) is printed, with the costliest translation unit of the application's build: its
# peak memory and its processor time. Run it on the cores to measure, e.g. two loaded cores:
#
#   taskset -c 0,1 bash tools/build_time.sh [REF]
#
# No compiler cache is used. The build logs, and every unit's time (units.txt: wall, user and
# system seconds, peak kilobytes, command), stay in build-time/.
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
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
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
source tools/build_options.sh
# The application's build (tools/run.sh's), every compile timed by /usr/bin/time.
units="$out/units.txt"
: >"$units"
app_build() {
  local launcher="/usr/bin/time;-a;-o;$units;-f;%e %U %S %M %C"
  cmake -S . -B build -G Ninja "${app_options[@]}" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" \
    "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" &&
    cmake --build build -j "$jobs" --target quavermill
}
configure_tests() {
  local pids=() pid
  cmake -S . -B build-test -G Ninja "${normal_options[@]}" &
  pids+=($!)
  cmake -S . -B build-asan -G Ninja "${asan_options[@]}" &
  pids+=($!)
  cmake -S . -B build-tsan -G Ninja "${tsan_options[@]}" &
  pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid"; done
}
timed app app_build
# The costliest units: most memory, most processor time (the compiles only, not the links).
grep -- ' -c ' "$units" | sort -k4,4n | tail -n 1 |
  awk '{ printf "app unit with most memory: %.0f MB, CPU %.1f s: %s\n", $4 / 1024, $2 + $3, $NF }'
grep -- ' -c ' "$units" | awk '{ print $2 + $3, $4, $NF }' | sort -k1,1n | tail -n 1 |
  awk '{ printf "app unit with most CPU:    %.1f s, %.0f MB: %s\n", $1, $2 / 1024, $3 }'
timed configure configure_tests
timed normal cmake --build build-test -j "$jobs"
timed asan cmake --build build-asan -j "$jobs" --target qm_tests qm_fuzzers
timed tsan cmake --build build-tsan -j "$jobs" --target qm_tests
