#!/usr/bin/env bash
# Lists the GoogleTest suites of the given test binaries that start no thread of ours: each
# suite runs once with tools/thread_scan.c preloaded, which notes who asked for each thread.
# A thread of ours is one that the C++ library (std::thread), the binary itself or an audio,
# MIDI or GPU library starts; GLib's own workers do not count (no code of ours runs on them).
# Its output is tests/tsan_single_thread.txt's list: the ThreadSanitizer run leaves those
# suites out, as it has nothing to check there. Run it under the test command's environment
# (displays included) on a normal build, e.g.
#
#   bash tools/thread_scan.sh build-test/bin/test_engine build-test/bin/test_sash ...
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cc -shared -fPIC -O1 -o "$dir/scan.so" "$(dirname "$0")/thread_scan.c" -ldl
for bin in "$@"; do
  for suite in $("$bin" --gtest_list_tests | sed -n 's/^\([^ ].*\)\.$/\1/p'); do
    rm -f "$dir/log"
    QM_THREAD_LOG="$dir/log" LD_PRELOAD="$dir/scan.so" timeout 600 "$bin" --gtest_filter="$suite.*" >/dev/null 2>&1 || true
    if ! [ -s "$dir/log" ] || ! grep -qv '/libglib-2\.0\.so' "$dir/log"; then echo "$suite"; fi
  done
done
