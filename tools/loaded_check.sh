#!/usr/bin/env bash
# The test command on a small, busy machine: `.ci/run` on two cores (0 and 1, or the ones
# QM_LOADED_CORES names) shared with four stress-ng CPU workers, RUNS times in a row (3 by
# default), each in a fresh clone of the committed HEAD so that every run builds from nothing,
# as CI does. Prints each run's time, stage times and closing line; stops at the first
# failure. The logs stay in build-loaded/CORES/. Checks on other pairs of cores may run at
# the same time (each with workers of its own), e.g. QM_LOADED_CORES=2,3.
#
#   bash tools/loaded_check.sh [RUNS]
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
cores=${QM_LOADED_CORES:-0,1}
out="$PWD/build-loaded/$cores"
mkdir -p "$out"
stress-ng --cpu 4 --taskset "$cores" >/dev/null 2>&1 &
stress_pid=$!
clone=""
cleanup() {
  kill "$stress_pid" 2>/dev/null
  wait "$stress_pid" 2>/dev/null
  [ -n "$clone" ] && rm -rf "$clone"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

for i in $(seq 1 "$runs"); do
  clone=$(mktemp -d /tmp/qm-loaded-XXXXXX)
  git clone --quiet . "$clone"
  start=$(date +%s)
  rc=0
  (cd "$clone" && CI=true taskset -c "$cores" bash .ci/run </dev/null) >"$out/run-$i.log" 2>&1 || rc=$?
  secs=$(($(date +%s) - start))
  echo "run $i: exit $rc after $((secs / 60)) min $((secs % 60)) s, load average $(cut -d' ' -f1-3 /proc/loadavg): $(tail -n 1 "$out/run-$i.log")"
  # Where the time went: the test command's stage marks.
  grep '^=== ' "$out/run-$i.log" | sed 's/^/  /'
  rm -rf "$clone"
  clone=""
  [ $rc -eq 0 ] || exit 1
done
