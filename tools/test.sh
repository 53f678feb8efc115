#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: in a normal build,
# and in a build with AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes.
# Every test run gets a virtual display of its own (see run_tests); tests that need none
# ignore it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fixed look of GUI tests: X11 backend, scale 1, a pinned theme, software GL.
export GDK_BACKEND=x11 GDK_SCALE=1 GTK_THEME=Adwaita LIBGL_ALWAYS_SOFTWARE=1

log=$(mktemp)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f "$log"
}
trap cleanup EXIT

# Starts a 1920x1080 virtual X display and sets DISPLAY. Xvfb picks a free display number
# itself and writes it once it accepts clients, so nothing races another Xvfb on the machine.
start_display() {
  local fifo xlog num=""
  fifo=$(mktemp -u)
  xlog=$(mktemp)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$xlog" &
  xvfb_pid=$!
  read -r -t 120 num <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$num" ]; then
    echo "the virtual display did not start:"; cat "$xlog"; exit 1
  fi
  rm -f "$xlog"
  export DISPLAY=":$num"
}

# run_tests BUILD_DIR [ctest options...]: runs a build's tests and keeps their summary.
run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" | tee -a "$log"
}

start_display

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
run_tests build --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BENCH=OFF
cmake --build build-asan -j "$jobs"
run_tests build-asan --timeout 600

bash tools/fuzz.sh

# Every ctest run passed (set -e and pipefail stop at the first failure): sum them up.
total=$(awk '/tests passed, 0 tests failed out of/ {n += $NF} END {print n + 0}' "$log")
echo "all: ${total:-0} passed, 0 failed"
