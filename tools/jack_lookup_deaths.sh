#!/usr/bin/env bash
# A JACK server that dies again and again while the host's client reads its tables: the
# host test that kills a server (TERM and KILL in turn) at a random moment while the main
# thread lists devices and ports in a loop, beside a client of 2000 ports, run for DEATHS
# deaths (40 by default) in the AddressSanitizer build (build-asan/, or QM_TEST_HOST). With
# QM_LOADED_CORES (e.g. 0,1) it runs on those cores beside four stress-ng CPU workers.
# Prints each death and the end: the test's result, or the crash that ended it.
#
#   bash tools/jack_lookup_deaths.sh [DEATHS]
set -uo pipefail
cd "$(dirname "$0")/.."
deaths=${1:-40}
binary=${QM_TEST_HOST:-$PWD/build-asan/bin/test_host}
[ -x "$binary" ] || { echo "no $binary: cmake --build build-asan --target qm_tests_host"; exit 1; }
[ -x "$(dirname "$binary")/qm_jack_peer" ] || { echo "no qm_jack_peer beside $binary"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run=()
if [ -n "${QM_LOADED_CORES:-}" ]; then
  stress-ng --cpu 4 --taskset "$QM_LOADED_CORES" >/dev/null 2>&1 &
  stress_pid=$!
  trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null; rm -rf "$home"' EXIT
  run=(taskset -c "$QM_LOADED_CORES")
fi
trap 'exit 1' INT TERM
QM_JACK_DEATHS=$deaths HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan-gui.supp:intercept_tls_get_addr=0" \
  "${run[@]}" sh tests/common/private_shm.sh "$binary" \
  --gtest_filter=JackRestartTest.LookupsWhileTheServerDiesBesideABusyClient 2>&1 |
  grep -vE '^(Jack|Cannot|CheckRes|JackShm|jack_|Unknown error|Server is not running)'
