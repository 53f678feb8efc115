#!/usr/bin/env bash
# JACK server restarts under one running Quavermill on a small, busy machine: the
# application and a JACK dummy server on two cores (0 and 1, or the ones QM_LOADED_CORES
# names) shared with four stress-ng CPU workers, beside a client of 2000 ports
# (QM_E2E_PEER_PORTS). The server is stopped (TERM and KILL in turn) and started again
# RESTARTS times (60 by default), and each time the application's audio and ports must be
# back within 5 s (QM_E2E_RESTART_LIMIT_MS) of the server's answer; then RESTARTS servers
# (QM_E2E_SUDDEN_DEATHS) die at a random moment within 2 s of their start, while the
# application reads their port tables, and it must live through each. Prints each round,
# how many came back in time and the slowest, and each death. Runs the test build's
# application (build-test/, or QM_APP), with a /dev/shm of its own.
#
#   bash tools/jack_restarts.sh [RESTARTS]
set -uo pipefail
cd "$(dirname "$0")/.."
restarts=${1:-60}
cores=${QM_LOADED_CORES:-0,1}
export QM_APP=${QM_APP:-$PWD/build-test/bin/quavermill}
export QM_MAKE_BANK=${QM_MAKE_BANK:-$PWD/build-test/bin/qm_e2e_make_bank}
export QM_JACK_PEER=${QM_JACK_PEER:-$PWD/build-test/bin/qm_jack_peer}
export QM_E2E_DIR=$PWD/tests/e2e
export QM_E2E_RESTARTS=$restarts
for f in "$QM_APP" "$QM_MAKE_BANK" "$QM_JACK_PEER"; do
  [ -x "$f" ] || { echo "no $f: ninja -C build-test quavermill qm_e2e_make_bank qm_jack_peer"; exit 1; }
done
stress-ng --cpu 4 --taskset "$cores" >/dev/null 2>&1 &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null' EXIT
trap 'exit 1' INT TERM
taskset -c "$cores" sh tests/common/private_shm.sh bash tests/e2e/run_e2e.sh restarts
