#!/usr/bin/env bash
# Idle CPU of the application, headless and with the editor open, per thread: CPU time as
# per cent of one core and wakes per second (context switches), over a window of wall time
# with the sequencer stopped. Runs against a private JACK server on the dummy driver (48 kHz,
# 256 frames) and, for the editor, a virtual display of its own.
#
#   tools/idle_cpu.sh [-s SECONDS] [-r ROUNDS] [-m headless|editor|both] BINARY [BINARY...]
#
# Several binaries are measured in alternating rounds (A B A B ...), so that a change of the
# machine's load falls on each alike; the load average is printed with every figure.
set -euo pipefail

secs=10 rounds=3 modes=both
while getopts "s:r:m:" o; do
  case $o in
    s) secs=$OPTARG ;;
    r) rounds=$OPTARG ;;
    m) modes=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n 2,10p "$0"; exit 2; }
[ "$modes" = both ] && modes="headless editor"

tmp=$(mktemp -d /tmp/qm-idle-XXXXXX)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="qm-idle-$$" JACK_NO_START_SERVER=1
jackd -r -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids="$pids $!"
jack_wait -w -t 60 >/dev/null 2>&1 || { echo "the JACK server did not start (too many servers on the machine?)"; exit 1; }

# A home of its own with settings for JACK and virtual MIDI ports.
mkdir -p "$tmp/home/.config/Quavermill"
cat >"$tmp/home/.config/Quavermill/settings.ini" <<EOF
[audio]
driver=1
indev=system
outdev=system
in1=1
in2=2
out1=1
out2=2
buffer=256
sr=48000
[midi]
indev=virtual input
outdev=virtual output
inchan=0
outchan=0
EOF
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QUAVERMILL_AUDIO_DEBUG=1
unset WAYLAND_DISPLAY

display=""
if [[ $modes == *editor* ]]; then
  mkfifo "$tmp/fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/fifo" 2>/dev/null &
  pids="$pids $!"
  read -r -t 60 num <"$tmp/fifo"
  display=":$num"
fi

# Per thread of PID: "tid name utime+stime(ticks) switches", one a line.
sample() {
  local pid=$1 t
  for t in /proc/"$pid"/task/*; do
    local stat name rest
    stat=$(cat "$t/stat" 2>/dev/null) || continue
    name=${stat#*(}; name=${name%)*}; rest=${stat##*) }
    read -r -a f <<<"$rest"
    local sw
    sw=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status" 2>/dev/null)
    echo "${t##*/} ${name// /_} $((f[11] + f[12])) $sw $(awk '{print $1}' "$t/schedstat")"
  done
}

# Runs BINARY in MODE; prints one line of totals and one per busy thread.
measure() {
  local bin=$1 mode=$2 out="$tmp/out" pid
  if [ "$mode" = editor ]; then
    DISPLAY=$display GDK_BACKEND=x11 GDK_SCALE=1 GTK_THEME=Adwaita NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1 \
      LP_NUM_THREADS=0 "$bin" >"$out" 2>&1 &
  else
    env -u DISPLAY "$bin" >"$out" 2>&1 &
  fi
  pid=$!
  local end=$((SECONDS + 60))
  until grep -q "first callback at" "$out" 2>/dev/null; do
    [ $SECONDS -lt $end ] || { echo "no first callback: $bin"; kill "$pid"; return 1; }
    kill -0 "$pid" 2>/dev/null || { echo "exited: $bin"; cat "$out"; return 1; }
    sleep 0.1
  done
  if [ "$mode" = editor ]; then
    until DISPLAY=$display xdotool search --onlyvisible --pid "$pid" --name '^Quavermill$' >/dev/null 2>&1; do
      [ $SECONDS -lt $end ] || { echo "no window: $bin"; kill "$pid"; return 1; }
      sleep 0.1
    done
  fi
  # Past start-up: the editor's first frames and the bank's load are done.
  sleep 2
  sample "$pid" >"$tmp/a"
  local t0=$EPOCHREALTIME load
  sleep "$secs"
  sample "$pid" >"$tmp/b"
  local t1=$EPOCHREALTIME
  load=$(cut -d' ' -f1 /proc/loadavg)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v wall="$(echo "$t1 - $t0" | bc)" -v bin="$bin" -v mode="$mode" -v load="$load" '
    NR == FNR { ns[$1] = $5; sw[$1] = $4; next }
    ($1 in ns) {
      cpu = ($5 - ns[$1]) / 1e7 / wall; w = ($4 - sw[$1]) / wall
      tc += cpu; tw += w
      if (cpu > 0.005 || w > 0.5) line[$2 " " $1] = sprintf("    %-22s %6.3f %%  %7.1f wakes/s", $2, cpu, w)
    }
    END {
      printf "%-8s %6.3f %% %7.1f wakes/s  load %s  %s\n", mode, tc, tw, load, bin
      for (k in line) print line[k]
    }' "$tmp/a" "$tmp/b"
}

for ((r = 1; r <= rounds; ++r)); do
  for mode in $modes; do
    for bin in "$@"; do measure "$(realpath "$bin")" "$mode"; done
  done
done
