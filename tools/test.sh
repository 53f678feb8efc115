#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: in a normal build (build-test/,
# warnings are errors), in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and the tests that run more than one thread in a ThreadSanitizer build
# (build-tsan/); then fuzzes. The sanitizer builds build only what their tests need (the
# qm_tests target), beside the normal build's tests, and their two test runs go side by side.
# Every test run has a virtual display; tests that need none ignore it. The last line sums up
# every test run: "N passed, N failed".
#
#   bash tools/test.sh                        everything, as CI runs it
#   bash tools/test.sh --only LABEL [ARGS]    one label's tests in the normal build (built
#                                             first: that label's binaries and what they run)
#   bash tools/test.sh --only REGEX [ARGS]    the tests whose names match (every test built)
#   bash tools/test.sh --bench NAME [ARGS]    builds bench/NAME.cpp and runs it
#
# ARGS go to ctest (e.g. --only engine -R SeqClock) or to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
if [ $# -gt 0 ]; then
  case "$1" in
    --only | --bench)
      [ $# -ge 2 ] || { echo "usage: bash tools/test.sh [--only LABEL|REGEX | --bench NAME] [ARGS...]" >&2; exit 2; }
      mode=${1#--}
      what=$2
      shift 2
      ;;
    *) echo "usage: bash tools/test.sh [--only LABEL|REGEX | --bench NAME] [ARGS...]" >&2; exit 2 ;;
  esac
fi
# stage NAME: marks where each stage starts, with the time since the command started and
# the processor time (user and system) that it and its ended children have taken so far.
ticks=$(getconf CLK_TCK)
stage() {
  local st
  read -r -a st </proc/$$/stat
  echo "=== $1 (after $((SECONDS / 60)) min $((SECONDS % 60)) s; processor time $(((st[13] + st[14] + st[15] + st[16]) / ticks)) s)"
}
bash tools/setup.sh test
# JACK's machine-wide table holds at most eight servers, and servers killed without a clean
# end (by earlier runs, say) keep their entries. With no server running, every entry is
# stale: the table goes, and the first server makes a new one.
if ! pgrep -x jackd >/dev/null; then rm -f /dev/shm/jack-shm-registry; fi
jobs=$(nproc)
# Ninja's own default: two compiles more than cores, so that the build keeps its share of a
# machine that others load too.
build_jobs=$((jobs + 2))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fixed look of GUI tests: X11 backend, scale 1, a pinned theme, software GL.
export GDK_BACKEND=x11 GDK_SCALE=1 GTK_THEME=Adwaita LIBGL_ALWAYS_SOFTWARE=1
# Mesa's software renderer draws on the calling thread: its worker threads, torn down while a
# test process exits, crashed the leak checker that walks them and corrupted the heap of a
# few exiting GPU test processes under load (after their tests had passed).
export LP_NUM_THREADS=0
# The setup installs what the panel art's check draws its labels with: here a missing module
# fails that check instead of leaving the labels unchecked.
export QM_ART_LABELS=required

log=$(mktemp)
tmp=$(mktemp -d)
xvfb_pid=""
# Sums up every ctest run so far; a stop that was no failed test (a build, the fuzzing)
# counts as one failure, so that the last line never reads as a pass when the run failed.
# The failed tests of every run are listed again just above it, so that the end of the output
# names them however long the output was.
summary() {
  awk -v rc="$1" '/tests passed, [0-9]+ tests failed out of/ {n += $NF; f += $4}
    /^The following tests FAILED:/ {listing = 1; next}
    listing && /^\t/ {failed = failed $0 "\n"; next}
    {listing = 0}
    END {
      if (failed != "") printf "failed tests:\n%s", failed
      p = n - f; if (rc != 0 && f == 0) f = 1; printf "%d passed, %d failed\n", p, f
    }' "$log"
}
cleanup() {
  local rc=$?
  # shellcheck disable=SC2086
  [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null && wait $xvfb_pid 2>/dev/null
  stage "end"
  # A benchmark's own output is its result.
  [ "$mode" = bench ] || summary "$rc"
  rm -rf "$log" "$tmp"
}
trap cleanup EXIT
# A stopped run ends as a failed one, so that its last line does not read as a pass.
trap 'exit 1' INT TERM HUP

# start_display VARIABLE: starts a 1920x1080 virtual X display and sets VARIABLE to it. Xvfb
# picks a free display number itself and writes it once it accepts clients, so nothing races
# another Xvfb on the machine.
start_display() {
  local fifo="$tmp/display-$1" num=""
  mkfifo "$fifo"
  # -noreset: a display whose last client leaves would otherwise start afresh, with key repeat
  # on again, and drop a client that connects meanwhile.
  Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$tmp/xvfb-$1.log" &
  xvfb_pid="$xvfb_pid $!"
  read -r -t 120 num <"$fifo" || true
  if [ -z "$num" ]; then
    echo "the virtual display did not start:"; cat "$tmp/xvfb-$1.log"; exit 1
  fi
  # No key repeat: a key that xdotool presses and releases late on a busy machine would
  # otherwise come again and again.
  DISPLAY=":$num" xset r off || { echo "cannot turn key repeat off on display :$num"; exit 1; }
  export "$1=:$num"
}

# configure DIR [cmake options...]: in the background, its output kept for configured.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >"$tmp/configure-$dir.log" 2>&1 &
  echo $! >"$tmp/configure-$dir.pid"
}
# configured DIR: waits for the configure of DIR; its output, and a stop when it failed.
configured() {
  local rc=0
  wait "$(cat "$tmp/configure-$1.pid")" || rc=$?
  cat "$tmp/configure-$1.log"
  [ $rc -eq 0 ] || { echo "configuring $1 failed"; exit 1; }
}

# run_tests BUILD_DIR [ctest options...]: runs a build's tests and keeps their summary. One
# more test than cores runs at a time (test_jobs): the JACK and end-to-end tests mostly wait.
test_jobs=$((jobs + 1))
run_tests() {
  run_tests_with "$PWD/tests/resources.json" "$@" | tee -a "$log"
}
# run_tests_with RESOURCE_SPEC BUILD_DIR [ctest options...]: the same, output on stdout only.
run_tests_with() {
  local spec=$1 dir=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" --resource-spec-file "$spec" "$@"
}
# The machine's JACK servers (tests/resources.json) split between two test runs side by side.
half_jack_slots() {
  sed 's/"slots": *4/"slots": 2/' tests/resources.json >"$tmp/resources-half.json"
  grep -q '"slots": 2' "$tmp/resources-half.json" || { echo "tests/resources.json: no 4 jack slots to split"; exit 1; }
  echo "$tmp/resources-half.json"
}

# Every test's windows go to one display; the tests that read the screen or send real input
# take turns on a second one, where no other test's window can cover theirs.
start_display DISPLAY
start_display QM_INPUT_DISPLAY
source tools/build_options.sh

# --only: one label's tests, or the tests whose names match, in the normal build.
run_only() {
  configure build-test "${normal_options[@]}"
  configured build-test
  local target=qm_tests filter=(-R "$what")
  if ninja -C build-test -t query "qm_tests_$what" >/dev/null 2>&1; then
    target=qm_tests_$what
    filter=(-L "^$what\$")
  fi
  stage "building $target"
  cmake --build build-test -j "$build_jobs" --target "$target"
  stage "tests"
  run_tests build-test --timeout 300 "${filter[@]}" "$@"
  grep -q "tests passed, [0-9]* tests failed out of [1-9]" "$log" || { echo "no test matched \"$what\""; exit 1; }
}
# --bench: one benchmark program of the normal build.
run_bench() {
  configure build-test "${normal_options[@]}"
  configured build-test
  stage "building bench_${what#bench_}"
  cmake --build build-test -j "$build_jobs" --target "bench_${what#bench_}"
  stage "bench_${what#bench_}"
  "build-test/bin/bench_${what#bench_}" "$@"
}
case "$mode" in
  only) run_only "$@"; exit 0 ;;
  bench) run_bench "$@"; exit 0 ;;
esac

# The formatted folders stay formatted, and only platform/ includes the platform libraries.
stage "format check"
bash tools/format_check.sh
bash tools/boundary_check.sh
# The configures run side by side: each is mostly waiting for small compiler checks.
configure build-test "${normal_options[@]}"
configure build-asan "${asan_options[@]}"
configure build-tsan "${tsan_options[@]}"

stage "normal build"
configured build-test
cmake --build build-test -j "$build_jobs"
# The normal tests mostly wait on JACK servers, processes and the display: the sanitizer
# builds compile beside them, on what the tests leave of the processors. Their output
# follows the tests'.
stage "normal tests, and the sanitizer builds beside them"
configured build-asan
configured build-tsan
build_sanitizers() {
  # The fuzz targets build with the AddressSanitizer build's libraries (tools/fuzz.sh).
  cmake --build build-asan -j "$build_jobs" --target qm_tests qm_fuzzers &&
    cmake --build build-tsan -j "$build_jobs" --target qm_tests
}
build_sanitizers >"$tmp/sanitizer-builds.log" 2>&1 &
builds_pid=$!
tests_rc=0
run_tests build-test --timeout 300 || tests_rc=$?
builds_rc=0
wait "$builds_pid" || builds_rc=$?
stage "sanitizer builds ended"
cat "$tmp/sanitizer-builds.log"
[ $builds_rc -eq 0 ] || echo "the sanitizer builds failed"
[ $tests_rc -eq 0 ] && [ $builds_rc -eq 0 ] || exit 1
# The two sanitizer runs go side by side, each with half the JACK servers: much of either
# run waits on servers, processes and the display. Every ThreadSanitizer report fails its
# test; Mesa's software renderer draws on the calling thread there, so the checks cover our
# threads and not the renderer's own (whose fences the sanitizer cannot follow).
stage "sanitizer tests"
# The suites that start no thread of ours stay out of the ThreadSanitizer run
# (tests/tsan_single_thread.txt says why).
single_thread="^($(grep -v '^#' tests/tsan_single_thread.txt | paste -sd '|'))([.]| |$)"
# Each run has displays of its own: the turns on the input display are kept within one
# run, and a window of the other run's took the keyboard focus, and with it the
# application's activation, from a test that was checking it.
half=$(half_jack_slots)
# The end-to-end modes start first and hold two places of each run for minutes, mostly
# waiting on the application and the display: each run takes two more tests than cores, so
# that the short tests go on beside them (with one more, the short tests ran one at a time
# and the processors stood mostly idle while the two modes waited).
test_jobs=$((jobs + 2))
start_display TSAN_DISPLAY
start_display TSAN_INPUT_DISPLAY
DISPLAY=$TSAN_DISPLAY QM_INPUT_DISPLAY=$TSAN_INPUT_DISPLAY \
  TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/tsan.supp" \
  run_tests_with "$half" build-tsan --timeout 1800 -E "$single_thread" >"$tmp/tsan.log" 2>&1 &
tsan_pid=$!
rc=0
run_tests_with "$half" build-asan --timeout 1800 | tee -a "$log" || rc=$?
tsan_rc=0
wait "$tsan_pid" || tsan_rc=$?
echo "ThreadSanitizer build:"
tee -a "$log" <"$tmp/tsan.log"
[ $rc -eq 0 ] && [ $tsan_rc -eq 0 ] || exit 1

stage "fuzzing"
bash tools/fuzz.sh
