#!/usr/bin/env bash
# End-to-end run of the Quavermill application on a private JACK server (dummy driver),
# without a display, with settings files made here.
#
#   run_e2e.sh host       the host: device recovery once a server appears, automatic
#                         driver choice, settings rewritten (device and rate fall-back),
#                         one JACK client with all the ports, audio flow, MIDI input,
#                         recovery when the server is stopped (TERM and KILL in turn)
#                         and started again beside a client of 2000 ports, a stalled
#                         server, clean exit on SIGTERM, SIGINT, SIGHUP
#   run_e2e.sh restarts   the server stopped and started again QM_E2E_RESTARTS times (60)
#                         under one running application beside a client of 2000 ports,
#                         each round timed, then as many servers that die within 2 s of
#                         their start; what tools/jack_restarts.sh runs on two loaded cores
#   run_e2e.sh sequencer  the instrument through the host: a learned controller starts
#                         the start-up bank's sequence; notes, spacing, audio pitch; a
#                         program change from MIDI plays the second program; with MIDI
#                         Thru on, bursts and a flood of input lose no note-off
#   run_e2e.sh install    cmake --install into a folder of its own; the installed
#                         application plays from the bank among its installed resources
#   run_e2e.sh timing     the notes' frames on the MIDI output at two tempos and three
#                         periods, on a loaded machine: each exactly where the engine
#                         put it. QM_E2E_TIMING_SECONDS long each (4; the full run is 30)
#   run_e2e.sh gui        the main window on a virtual display of its own, driven by real
#                         input only: Preferences from the menu bar and with Ctrl+,, a new
#                         buffer size and MIDI output, OK; settings, ports and audio
#                         checked; Ctrl+Q; a second run keeps the choice; screenshots
#                         compared with tests/e2e/golden
#   run_e2e.sh editor     the editor in the main window, by real input only: play and
#                         stop heard on JACK with the playing-step LED checked, a step's
#                         pitch knob dragged, another bank shown, two banks chained
#   run_e2e.sh menus      the editor's menus by real input: a step tool, a bank saved and
#                         loaded, a program renamed, MIDI learn, window sizes, About; saves
#                         into a read-only settings folder, a damaged start-up bank
#   run_e2e.sh redraw     under a window manager, by real input: the program number and
#                         name after each way of changing the program, as a full redraw
#                         draws it
#   run_e2e.sh redraw_states  the same for the synth section, learn switch and record
#                         button after their clicks
#   run_e2e.sh programs   program changes from MIDI while the musician works, under a
#                         window manager by real input: a name typed for a program stays
#                         with it, the new program plays whole at once, Save Program, Copy
#                         and Paste Program and a step tool leave whole programs
#   run_e2e.sh files      the options menu's file choosers under a window manager: a save
#                         asks before it replaces a file, a bank named in bytes that are
#                         not UTF-8 loads, the program folder's chooser writes and asks
#                         nothing, the choosers' titles, a saved bank keeps its Latin-1
#                         program names' bytes
#   run_e2e.sh files_names  Latin-1 program and file names shown whole (panel, program
#                         menu, Save Program, the start-up bank question) and saved with
#                         their bytes
#   run_e2e.sh damage     damaged files, headless and with a window: banks damaged by one
#                         byte refused as the start-up bank and by Load Bank; settings
#                         files of another editor read whole, damaged ones give what can
#                         be read and are kept beside themselves before they are saved,
#                         said once (damage_steps.sh)
#   run_e2e.sh devices    the devices chosen in the settings (another client as audio
#                         output, MIDI input and output) back later than their restarted
#                         server: the choices kept, connected again by the application
#                         alone, a port registered late as well, and the client restarted
#                         on a running server too; Preferences by real input meanwhile,
#                         also left open over a restart, shows and keeps them
#                         (devices_steps.sh)
#   run_e2e.sh popups     the step tool menus under a window manager, opened by a held
#                         press low on the screen: the release alone chooses nothing
#                         (the upper three rows, and PITCH in the middle of the screen)
#   run_e2e.sh popups_lower  the same for the lower three rows
#   run_e2e.sh dialogs    the dialogs on a virtual display: quits while Preferences, About
#                         or a message box is open; modal, transient, centred and fixed;
#                         Cancel after a failed Apply
#   run_e2e.sh display    a missing device said on the main window; the X server killed
#                         while the application runs, and not answering at its start
#   run_e2e.sh quit       a quit with unsaved bank changes asks first, under a window
#                         manager: Save with its chooser cancelled, Don't Save, Cancel;
#                         none without changes; a quit cancelled over Preferences keeps
#                         the ports and the settings (quit_steps.sh)
#   run_e2e.sh quit_save  the same after a change: none on SIGTERM, SIGINT ends the
#                         question, the close box asks, Save to a file quits and the file
#                         loads back
#   run_e2e.sh window     the main window's place under openbox: the size menu's sizes and
#                         saved sizes keep its top-left corner inside the work area, the
#                         corner handle follows the pointer, and stops at a bottom panel
#                         with the top-left corner kept
#   run_e2e.sh thru       with MIDI Thru on: a host's panic releases every note at
#                         periods 256 and 1024, a flood past the output's room loses
#                         nothing, MIDI sent while no stream runs never plays later, a
#                         key held when PLAY is clicked is released downstream, and the
#                         MIDI output switched in Preferences releases what the old one
#                         held and sends the new one no stray release
#   run_e2e.sh window_large  the corner handle at scale 1.0 on a 2560x1600 display
#   run_e2e.sh sound      no sound server at start, with a window under a window manager:
#                         the cause said once, audio and MIDI back by themselves when a
#                         server starts; Preferences' period and rate; Config...
#
# Needs QM_APP (the application), QM_MAKE_BANK (the bank writer), QM_E2E_DIR (this
# folder) and, for install, QM_BUILD_DIR (the build to install). Every wait is bounded; the server and the application are stopped on every path.
set -u
mode=${1:-host}
: "${QM_APP:?}" "${QM_MAKE_BANK:?}" "${QM_E2E_DIR:?}"
PY=/usr/bin/python3  # Debian's, which has the JACK client and numpy
CLIENT="$QM_E2E_DIR/e2e_client.py"

work=$(mktemp -d /tmp/qm-e2e-XXXXXX)
jack_pid=""
app_pid=""
client_pid=""
listen_pid=""
xvfb_pid=""
wm_pid=""
run=0

kill_and_reap() {  # pid timeout-seconds
  local pid=$1 limit=$2 i=0
  kill -TERM "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null && [ $i -lt $((limit * 20)) ]; do sleep 0.05; i=$((i + 1)); done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

cleanup() {
  [ -n "$client_pid" ] && kill_and_reap "$client_pid" 2
  [ -n "$listen_pid" ] && kill_and_reap "$listen_pid" 2
  [ -n "$app_pid" ] && kill_and_reap "$app_pid" 2
  [ -n "${peer_pid:-}" ] && kill_and_reap "$peer_pid" 5
  [ -n "$wm_pid" ] && kill_and_reap "$wm_pid" 5
  # Time for a clean end even on a busy machine.
  [ -n "$jack_pid" ] && kill_and_reap "$jack_pid" 60
  [ -n "$xvfb_pid" ] && kill_and_reap "$xvfb_pid" 5
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ImageMagick's import waits for a click when the window it is given has gone (an application
# that ended): each shot is bounded, so that such a step fails in a minute, not at the test's
# time-out.
import() { timeout 60 import "$@"; }

# Starts openbox on the test's display and waits until it manages windows: for the tests of
# what a window manager does (the close box, placement, dialogs kept on top).
start_window_manager() {
  local i=0
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= '; do
    kill -0 "$wm_pid" 2>/dev/null || fail "the window manager ended: $(tail -n 5 "$work/openbox.log")"
    [ $i -ge 600 ] && fail "the window manager did not start within 30 s"
    sleep 0.05
    i=$((i + 1))
  done
}
stop_window_manager() {
  [ -n "$wm_pid" ] && kill_and_reap "$wm_pid" 5
  wm_pid=""
}

# Runs the test's JACK client with a time limit. In the background, so that a signal to
# this script ends the wait at once and the clean-up stops the client by its process id.
client() {  # timeout-seconds args...
  local limit=$1
  shift
  timeout "$limit" "$PY" "$CLIENT" "$@" &
  client_pid=$!
  wait "$client_pid"
  local rc=$?
  client_pid=""
  return $rc
}

show_logs() {
  for f in "$work"/app*.out "$work"/app*.err "$work"/jackd.log; do
    [ -f "$f" ] && { echo "--- $(basename "$f")"; tail -n 40 "$f"; }
  done
  show_threads application "$app_pid"
  show_threads "JACK server" "$jack_pid"
  show_threads "peer client" "${peer_pid:-}"
}

# Where a running process's threads wait, when a wait on it ran out (gdb where installed).
show_threads() {  # what pid
  [ -n "$2" ] && kill -0 "$2" 2>/dev/null && command -v gdb >/dev/null || return 0
  echo "--- threads of the $1"
  timeout 60 gdb -p "$2" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' | head -n 150
}
# Inside $(...) or a pipeline, exit would end only the subshell and leave the script going
# on with the message as a value: there the message goes to stderr and the script itself is
# stopped (its TERM trap cleans up).
fail() {
  [ "$BASH_SUBSHELL" -gt 0 ] && exec 1>&2
  echo "FAIL: $*"
  show_logs
  [ "$BASH_SUBSHELL" -gt 0 ] && kill -TERM $$
  exit 1
}

# A server name of the test's own: JACK keeps files per server and client name, and a
# server that died under a reused name left files that broke the next server's clients.
# The server-loss case restarts under the same name, which takes over its own entry.
export JACK_DEFAULT_SERVER="qm-e2e-$$-$RANDOM"
export JACK_NO_START_SERVER=1
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
unset DISPLAY WAYLAND_DISPLAY
# No session bus here: GTK keeps its own settings (the file chooser's) in memory instead of
# writing them through dconf, whose writes fail and warn.
export GSETTINGS_BACKEND=memory
# Leak checks of sanitizer builds: see lsan.supp. As in the test processes (QmHelpers.cmake),
# the leak checker leaves the dynamic TLS blocks it learns of through __tls_get_addr to the
# dynamic linker's roots: its guess of a block's bounds scanned a range from near address 0
# and crashed the check ("Tracer caught signal 11") as a windowed application quit, now and
# then on a loaded machine.
export LSAN_OPTIONS="suppressions=$QM_E2E_DIR/lsan.supp:intercept_tls_get_addr=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$XDG_CONFIG_HOME/Quavermill" "$XDG_CONFIG_HOME/TinderholmRavir"
settings="$XDG_CONFIG_HOME/Quavermill/settings.ini"

# Synchronous (-S) with a long client time-out (-t, ms): each period waits for every client,
# however busy the machine, instead of going on without a late one and losing its MIDI.
start_jack() {
  start_jackd -d dummy -r 48000 -p "${period:-256}"
}

# Starts jackd with the arguments after the server's own and waits until it listens for
# clients, without a client of the test's: libjack in a process whose client opens while
# another client closes keeps a stale wake-up for that client's number, and a client that
# later takes the number downstream of the application's then never runs (a synchronous
# server waits on it for good). The application, trying its stream again by itself, opens
# its client while the server starts.
start_jackd() {  # driver-arguments...
  local socket="/dev/shm/jack_${JACK_DEFAULT_SERVER}_$(id -u)_0" i=0
  rm -f "$socket"
  jackd -r -S -t 20000 "$@" >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  until [ -S "$socket" ]; do
    kill -0 "$jack_pid" 2>/dev/null || fail "the JACK server ended as it started: $(tail -n 5 "$work/jackd.log")"
    [ $i -ge 2400 ] && fail "the JACK server did not start within 120 s"
    sleep 0.05
    i=$((i + 1))
  done
}

# The server's port list (jack_lsp with the arguments given), asked for again while a busy
# server refuses new clients: one whose period stalled on a late client (-t) refuses them
# after 5 s, until its periods run again. Fails after 120 s.
jack_ports() {  # jack_lsp-arguments...
  local deadline=$(($(date +%s) + 120))
  until timeout 30 jack_lsp "$@" 2>/dev/null; do
    [ "$(date +%s)" -ge $deadline ] && return 1
    sleep 0.5
  done
}

start_app() {
  run=$((run + 1))
  "$QM_APP" >"$work/app$run.out" 2>"$work/app$run.err" &
  app_pid=$!
}

# How many lines of file $1 grep matches with the other arguments (its options and the
# pattern): 0 while the file is not there. The application's output file is made by its
# start in the background, which may not have come yet: an empty count failed the test of a
# wait, which then ended as if the line had come.
lines_in() {  # file grep-arguments...
  local file=$1 n
  shift
  n=$(grep -c "$@" "$file" 2>/dev/null)
  echo "${n:-0}"
}

# Waits until the application has printed count lines matching the pattern (one when no
# count is given); fails when it ends first or the time runs out.
wait_line() {  # pattern timeout-seconds [count]
  saw_line "$@" || fail "no '$1' (number ${3:-1}) within $2 s"
}
# The same, false when the time runs out.
saw_line() {  # pattern timeout-seconds [count]
  local i=0 want=${3:-1}
  while [ "$(lines_in "$work/app$run.out" -e "$1")" -lt "$want" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended while waiting for '$1'"
    [ $i -ge $(($2 * 20)) ] && return 1
    sleep 0.05
    i=$((i + 1))
  done
}

# Starts the server while the application retries, and waits for its audio (the count-th
# "Audio running"). A client that opens while a new server's driver is starting can stall
# that server for good (its driver waits on a client that is not there, and the
# application's open never returns): seen under load, with other servers running. A stalled
# server is killed and started again, as a user would, at most twice.
start_jack_for_app() {  # count
  local try
  for try in 1 2 3; do
    start_jack
    saw_line "Audio running" 90 "$1" && return 0
    echo "no audio within 90 s of the server's start (server $try), which stalled:"
    tail -n 8 "$work/jackd.log"
    crash_jack
  done
  fail "no 'Audio running' (number $1) on three servers"
}

# Kills the JACK server at once, as a crash would, and reaps it.
crash_jack() {
  kill -KILL "$jack_pid"
  wait "$jack_pid" 2>/dev/null
  jack_pid=""
}

# Sends a quit signal and checks a clean end: exit code 0 (within 60 s; the time it takes
# is measured by the start-up benchmark).
quit_app() {  # signal
  kill -"$1" "$app_pid"
  local i=0
  while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "the application still runs 60 s after SIG$1"
  fi
  wait "$app_pid"
  local rc=$?
  app_pid=""
  [ $rc -eq 0 ] || fail "the application ended with code $rc after SIG$1"
  echo "ended with code 0 after SIG$1"
}

ini_value() {  # section key
  awk -v s="[$1]" -v k="$2" '$0 == s {in_s = 1; next} /^\[/ {in_s = 0} in_s && index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}' "$settings"
}
expect_ini() {  # section key value
  local v
  v=$(ini_value "$1" "$2")
  [ "$v" = "$3" ] || fail "settings.ini [$1] $2 is '$v', want '$3'"
}

write_settings() {  # driver
  cat >"$settings" <<EOF
[audio]
driver=$1
indev=Built-in Input
outdev=Built-in Output
buffer=512
sr=44100
[midi]
indev=virtual input
outdev=virtual output
EOF
}

# The settings of the runs on a display: JACK, a virtual MIDI input, and the MIDI output
# $1 (a virtual port of the application's own by default).
jack_settings() {  # [midi-output]
  cat >"$settings" <<EOF
[audio]
driver=1
buffer=512
[midi]
indev=virtual input
outdev=${1:-virtual output}
EOF
}

# The instrument's own settings: the start-up bank and a controller learned onto the
# transport's play button (target 2180).
bank="$work/startup.fxb"
"$QM_MAKE_BANK" "$bank" >"$work/make_bank.log" 2>&1 || { cat "$work/make_bank.log"; fail "cannot write the start-up bank"; }
cat >"$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini" <<EOF
[Startup Bank]
File=$bank
[MIDI Global]
MIDI Thru=false
[MIDI Control]
CC20=2180
EOF

# On a server of its own, the application plays the sequence that the learned controller
# starts, and ends cleanly.
play_sequence() {  # failure-text
  start_jack
  write_settings 0
  start_app
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "ports"
  client 240 run sequencer 4 || fail "$1"
  quit_app TERM
  client 90 gone 60 || fail "ports left after SIGTERM"
}

if [ "$mode" = host ]; then
  # 1. No server yet, JACK chosen: the stream fails, the application keeps running and
  #    starts audio (and its MIDI ports on JACK) once the server answers.
  write_settings 1
  start_app
  wait_line "Audio could not be started" 60
  wait_line "No display: running without a window" 60
  start_jack_for_app 1
  client 90 wait-ports 60 || fail "ports after recovery"
  quit_app INT
  client 90 gone 60 || fail "ports left after SIGINT"
  # A quiet terminal: one line per change of state, none of the sound libraries' own
  # messages from the attempts while no server answered.
  noise=$(grep -hE 'ALSA lib|RtApi|RtMidi|Cannot connect|jack_client|JackShm|server socket' "$work/app1.out" "$work/app1.err")
  [ -z "$noise" ] || fail "the sound libraries' messages reached the terminal: $noise"
  [ "$(grep -c 'Audio could not be started' "$work/app1.out")" -eq 1 ] || fail "the failed start was not said once"
  [ "$(grep -c 'Audio running on JACK' "$work/app1.out")" -eq 1 ] || fail "the start was not said once"

  # 2. Automatic driver with a server running: JACK. The stored devices are not there and
  #    the stored rate is not the server's: the defaults and the server's rate are used
  #    and stored.
  write_settings 0
  start_app
  wait_line "Audio running" 60
  # The whole line: the time stamp of the first callback is for QUAVERMILL_AUDIO_DEBUG only.
  grep -qx 'Audio running on JACK, "system", 48000 Hz, 256 frames' "$work/app$run.out" ||
    fail "unexpected stream: $(grep 'Audio running' "$work/app$run.out")"
  expect_ini audio driver 0
  expect_ini audio outdev system
  expect_ini audio indev system
  expect_ini audio sr 48000
  expect_ini audio buffer 512
  expect_ini midi indev "virtual input"
  expect_ini midi outdev "virtual output"
  client 90 wait-ports 60 || fail "ports"
  # One client of the application's own holds all its ports.
  lsp=$(jack_ports)
  [ "$(echo "$lsp" | grep -c '^Quavermill:')" -eq 4 ] && ! echo "$lsp" | grep -qv -e '^system:' -e '^Quavermill:' ||
    fail "jack_lsp shows other clients or ports than Quavermill's four: $lsp"
  client 240 run host 2 || fail "audio and MIDI through JACK"
  kill -0 "$app_pid" 2>/dev/null || fail "the application ended during the run"
  # Running without a display, with audio and MIDI going on JACK, never loads the desktop's
  # libraries, the XML library, or the audio library with PulseAudio's under it.
  if [ "${QM_LAZY_DESKTOP:-}" = 1 ]; then
    loaded=$(grep -oE 'lib(gtk-3|gdk-3|cairo|pango-1\.0|EGL|GLESv2|curl|gio-2\.0|xml2|icuuc|rtaudio|pulse)\.so[^ ]*' \
      "/proc/$app_pid/maps" | sort -u)
    [ -z "$loaded" ] || fail "libraries not needed headless on JACK were loaded: $loaded"
  fi
  quit_app TERM
  grep -q "Quitting on signal 15" "$work/app$run.out" || fail "the quit signal was not handled"
  client 90 gone 60 || fail "ports left after SIGTERM"

  # 3. The server goes away mid-run and comes back, stopped with TERM and KILL in turn: the
  #    application says each loss once, keeps running, and its audio and MIDI ports return
  #    by themselves within QM_E2E_RESTART_LIMIT_MS of the server's answer (5 s by
  #    default; restart_steps.sh), beside a client of many ports.
  write_settings 1
  start_app
  wait_line "Audio running" 60
  client 90 wait-ports 60 || fail "ports before the server went away"
  . "$QM_E2E_DIR/restart_steps.sh"
  restart_rounds 4 "${QM_E2E_RESTART_LIMIT_MS:-5000}"
  grep -q "Audio stopped: the JACK server or device went away" "$work/app$run.out" || fail "the loss was not said"
  [ "$(grep -c "Audio stopped" "$work/app$run.out")" -eq 4 ] || fail "the losses were not reported once each"
  client 90 wait-ports 60 || fail "ports after the server came back"
  client 240 run host 2 || fail "audio and MIDI after the server came back"
  expect_ini midi indev "virtual input"
  expect_ini midi outdev "virtual output"
  # A hang-up ends it like the other quit signals.
  quit_app HUP
  grep -q "Quitting on signal 1$" "$work/app$run.out" || fail "the hang-up was not handled"
  client 90 gone 60 || fail "ports left after SIGHUP"

  # 4. A stalled server (stopped, as a hung one looks): the application starts without
  #    waiting for it, and quits at once while its client still waits to be opened; started
  #    again, its audio comes once the server goes on, and it quits on a signal while the
  #    server stalls again, after a few seconds' wait for its client's close, which it says
  #    it left to the server. The bounds leave room for a loaded machine.
  kill -STOP "$jack_pid"
  write_settings 1
  t0=$(date +%s%N)
  start_app
  wait_line "No display: running without a window" 60
  ms=$((($(date +%s%N) - t0) / 1000000))
  echo "up in $ms ms against a stalled server"
  [ $ms -lt 10000 ] || fail "start-up waited $ms ms for a stalled server"
  quit_while_opening
  start_app
  wait_line "No display: running without a window" 60
  kill -CONT "$jack_pid"
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "ports once the server went on"
  kill -STOP "$jack_pid"
  t0=$(date +%s%N)
  quit_app TERM
  ms=$((($(date +%s%N) - t0) / 1000000))
  kill -CONT "$jack_pid"
  echo "quit in $ms ms while the server stalled"
  [ $ms -lt 15000 ] || fail "the quit waited $ms ms for a stalled server"
  grep -q "The JACK server did not close Quavermill's client within 5 s" "$work/app$run.out" ||
    fail "the client left to the stalled server was not said"
  # That server still holds the client left to it: a new one, as a user would start.
  crash_jack
  start_jack

  # 4b. A quit while the server stalls for a moment closes the client once the server goes
  #     on: the server is not left to find a dead client by itself, which holds every
  #     client of it meanwhile (here for minutes, with its long client time-out).
  write_settings 1
  start_app
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "ports before the short stall"
  kill -STOP "$jack_pid"
  (sleep 1 && kill -CONT "$jack_pid") &
  resume_pid=$!
  quit_app TERM
  wait "$resume_pid"
  ! grep -q "did not close Quavermill's client" "$work/app$run.out" || fail "the close was given up"
  client 90 gone 20 || fail "the client was not closed after a quit during a short stall"

  # 5. ALSA chosen: the audio library is loaded for it, finds no device here, and the
  #    application keeps running and quits cleanly.
  if [ "${QM_LAZY_DESKTOP:-}" = 1 ]; then
    write_settings 3
    start_app
    wait_line "No display: running without a window" 60
    grep -q 'librtaudio\.so' "/proc/$app_pid/maps" || fail "the audio library was not loaded for ALSA"
    quit_app TERM
    grep -q "Quitting on signal 15" "$work/app$run.out" || fail "the quit signal was not handled on ALSA"
  fi
elif [ "$mode" = install ]; then
  : "${QM_BUILD_DIR:?}"
  prefix="$work/prefix"
  cmake --install "$QM_BUILD_DIR" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$work/install.log")"
  for f in bin/quavermill share/quavermill/init.fxb share/applications/quavermill.desktop \
    share/icons/hicolor/scalable/apps/quavermill.svg; do
    [ -f "$prefix/$f" ] || fail "cmake --install left out $f"
  done
  grep -qx "Exec=quavermill" "$prefix/share/applications/quavermill.desktop" || fail "the desktop entry runs something else"
  grep -qx "Icon=quavermill" "$prefix/share/applications/quavermill.desktop" || fail "the desktop entry names another icon"
  # The installed factory bank is the test's bank, and no start-up bank is set: the
  # learned controller plays the test's sequence only when the installed application
  # loads the bank from its own share/quavermill.
  cp "$bank" "$prefix/share/quavermill/init.fxb"
  cat >"$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini" <<EOF
[MIDI Global]
MIDI Thru=false
[MIDI Control]
CC20=2180
EOF
  QM_APP="$prefix/bin/quavermill"
  play_sequence "the installed application did not play its installed bank"
elif [ "$mode" = timing ]; then
  seconds=${QM_E2E_TIMING_SECONDS:-4}
  # Busy processes at the lowest priority (QM_E2E_TIMING_LOAD, 2) load the machine for the
  # whole run; they end with the script.
  load_pids=""
  for i in $(seq 1 "${QM_E2E_TIMING_LOAD:-2}"); do
    nice -n 19 sh -c 'while :; do :; done' &
    load_pids="$load_pids $!"
  done
  trap 'for p in $load_pids; do kill "$p" 2>/dev/null; done; cleanup' EXIT
  for period in 64 256 1024; do
    # 120 bpm in sixteenths and 300 bpm in thirty-seconds at 48 kHz.
    for case in "120 15 6000" "300 18 1200"; do
      set -- $case
      "$QM_MAKE_BANK" "$bank" "$1" "$2" >"$work/make_bank.log" 2>&1 || fail "cannot write the bank"
      start_jack
      write_settings 1
      start_app
      wait_line "Audio running on JACK" 60
      client 90 wait-ports 60 || fail "ports"
      client 90 ports || fail "the application is not one client with all its ports"
      echo "period $period, $1 bpm, $3 frames a step:"
      client $((240 + 4 * seconds)) timing "$seconds" "$3" || fail "note timing at period $period, $1 bpm"
      quit_app TERM
      kill_and_reap "$jack_pid" 60
      jack_pid=""
    done
  done
elif [ "$mode" = gui ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  gui_test
elif [ "$mode" = editor ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/editor_steps.sh"
  editor_test
elif [ "$mode" = menus ]; then
  . "$QM_E2E_DIR/menu_steps.sh"
  menu_test
elif [ "$mode" = redraw ] || [ "$mode" = redraw_states ]; then
  . "$QM_E2E_DIR/menu_steps.sh"
  . "$QM_E2E_DIR/redraw_steps.sh"
  redraw_test "$mode"
elif [ "$mode" = programs ]; then
  . "$QM_E2E_DIR/menu_steps.sh"
  . "$QM_E2E_DIR/program_steps.sh"
  programs_test
elif [ "$mode" = files ] || [ "$mode" = files_names ]; then
  . "$QM_E2E_DIR/file_steps.sh"
  files_test "$mode"
elif [ "$mode" = damage ]; then
  . "$QM_E2E_DIR/damage_steps.sh"
  damage_test
elif [ "$mode" = devices ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/dialog_steps.sh"
  . "$QM_E2E_DIR/devices_steps.sh"
  devices_test
elif [ "$mode" = popups ] || [ "$mode" = popups_lower ]; then
  . "$QM_E2E_DIR/popup_steps.sh"
  popup_test "$mode"
elif [ "$mode" = dialogs ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/dialog_steps.sh"
  dialogs_test
elif [ "$mode" = quit ] || [ "$mode" = quit_save ]; then
  . "$QM_E2E_DIR/menu_steps.sh"
  . "$QM_E2E_DIR/dialog_steps.sh"
  . "$QM_E2E_DIR/quit_steps.sh"
  quit_test "$mode"
elif [ "$mode" = display ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/dialog_steps.sh"
  display_test
elif [ "$mode" = window ] || [ "$mode" = window_large ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/window_steps.sh"
  window_test "$mode"
elif [ "$mode" = restarts ]; then
  . "$QM_E2E_DIR/restart_steps.sh"
  restarts_test "${QM_E2E_RESTARTS:-60}"
elif [ "$mode" = thru ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/editor_steps.sh"
  . "$QM_E2E_DIR/dialog_steps.sh"
  . "$QM_E2E_DIR/thru_steps.sh"
  thru_test
elif [ "$mode" = sound ]; then
  . "$QM_E2E_DIR/gui_steps.sh"
  . "$QM_E2E_DIR/sound_steps.sh"
  sound_test
else
  play_sequence "the sequence through JACK"
  # A MIDI program change takes effect: the sequence then plays the second program. Then,
  # with MIDI Thru on, bursts of input and a flood pass every message on: no note-off lost.
  "$QM_MAKE_BANK" "$bank" 120 15 4 >"$work/make_bank.log" 2>&1 || fail "cannot write the bank"
  sed -i 's/^MIDI Thru=false$/MIDI Thru=true/' "$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini"
  write_settings 0
  start_app
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "ports"
  client 240 program 2 || fail "the program change from MIDI"
  client 240 burst || fail "a burst of MIDI input"
  quit_app TERM
  client 90 gone 60 || fail "ports left after SIGTERM"
fi

echo "e2e $mode: all checks passed"
exit 0
