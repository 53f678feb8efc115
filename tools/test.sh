#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: in a normal build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes. The sanitizer build builds
# only what the tests need (the qm_tests target). Every test run has a virtual display; tests that need
# none ignore it. The last line sums up every test run: "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fixed look of GUI tests: X11 backend, scale 1, a pinned theme, software GL.
export GDK_BACKEND=x11 GDK_SCALE=1 GTK_THEME=Adwaita LIBGL_ALWAYS_SOFTWARE=1

log=$(mktemp)
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$log" "$tmp"
}
trap cleanup EXIT

# Starts a 1920x1080 virtual X display and sets DISPLAY. Xvfb picks a free display number
# itself and writes it once it accepts clients, so nothing races another Xvfb on the machine.
start_display() {
  local fifo="$tmp/display" num=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  read -r -t 120 num <"$fifo" || true
  if [ -z "$num" ]; then
    echo "the virtual display did not start:"; cat "$tmp/xvfb.log"; exit 1
  fi
  export DISPLAY=":$num"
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
# more test than cores runs at a time: the JACK and end-to-end tests mostly wait.
run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$((jobs + 1))" --resource-spec-file "$PWD/tests/resources.json" \
    "$@" | tee -a "$log"
}

start_display
# The configures run side by side: each is mostly waiting for small compiler checks.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BENCH=OFF

configured build
cmake --build build -j "$jobs"
run_tests build --timeout 300

configured build-asan
cmake --build build-asan -j "$jobs" --target qm_tests
run_tests build-asan --timeout 600

bash tools/fuzz.sh

# Every ctest run passed (set -e and pipefail stop at the first failure): sum them up.
total=$(awk '/tests passed, 0 tests failed out of/ {n += $NF} END {print n + 0}' "$log")
echo "all: ${total:-0} passed, 0 failed"
