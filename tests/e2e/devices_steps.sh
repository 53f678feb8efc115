# Devices chosen in settings.ini that come back later than their JACK server: another
# client ("studio", the peer program with MIDI ports) as the audio output and as the MIDI
# input and output. The server is stopped (TERM, then KILL) and started again without the
# studio, which comes back only once the application plays again on the default device:
# settings.ini keeps the choices all along, and the application connects the studio by
# itself, its audio and both MIDI ports; the second time the studio registers its second
# playback port only once it runs (as mixers and patchbays do), and that port is connected
# too. The studio also quits and starts again while the server keeps running, and is
# connected whole again. Then, with a window, Preferences by real input: left open while
# the server restarts without the studio (its lists refilled, the studio shown as the
# choice, marked as not connected) and the studio comes back (connected while the dialog is
# open), then Cancel, and again with OK; opened while the studio quits on a running server,
# OK; opened while the studio is awaited, Cancel after another MIDI input or buffer size.
# Each leaves settings.ini as it was and the studio connected whole once back; OK after only
# another MIDI input stores that alone. Sourced by run_e2e.sh for its devices mode, after
# gui_steps.sh and dialog_steps.sh, whose helpers it uses.

# The studio is the peer the run's clean-up ends (peer_pid).

# Starts the studio on the server just started and waits until its ports are there; with
# late, until it runs with its first ports (add_late_ports registers the others).
start_studio() {  # [late]
  local said=ready
  [ "${1:-}" = late ] && said=active
  "$QM_JACK_PEER" 4 studio midi ${1:+"$1"} >"$work/studio.out" 2>&1 &
  peer_pid=$!
  studio_said "$said" "start"
}

# Waits until the studio has said the word.
studio_said() {  # word what
  local i=0
  until grep -q "$1" "$work/studio.out" 2>/dev/null; do
    kill -0 "$peer_pid" 2>/dev/null || fail "the studio client ended ($2): $(cat "$work/studio.out")"
    [ $i -ge 1200 ] && fail "the studio client did not say '$1' within 60 s ($2)"
    sleep 0.05
    i=$((i + 1))
  done
}

# A late studio registers its other ports, once the application plays on its first ones.
add_late_ports() {
  kill -USR1 "$peer_pid"
  studio_said ready "its late ports"
}

# The server's graph, as jack_lsp -c lists it. A look that fails fails the test: read as
# an empty graph, it passed a check that wants a port not connected.
graph() {
  jack_ports -c || fail "cannot list the server's ports and connections (jack_lsp -c)"
}

# Whether the graph $1 (as graph lists it) connects port $2 to port $3.
connected() {  # graph port other
  awk -v a="$2" -v b="   $3" '$0 !~ /^ / {p = $0; next} p == a && $0 == b {f = 1} END {exit !f}' <<<"$1"
}

# Whether the graph $1 connects the application's audio ports and its MIDI output to the
# studio's, and its MIDI input too ($2 yes) or not (no).
studio_links() {  # graph yes|no
  connected "$1" "Quavermill:outport 0" "studio:port 0" && connected "$1" "Quavermill:outport 1" "studio:port 2" &&
    connected "$1" "Quavermill:From Quavermill" "studio:midi in" &&
    if [ "$2" = yes ]; then
      connected "$1" "Quavermill:To Quavermill" "studio:midi out"
    else
      ! connected "$1" "Quavermill:To Quavermill" "studio:midi out"
    fi
}

# Waits until the application's audio ports and its MIDI output are connected to the
# studio's, and its MIDI input too, or with "no-input" not.
studio_connected() {  # timeout-seconds what [no-input]
  local deadline=$(($(date +%s) + $1)) input=yes g
  [ "${3:-}" = no-input ] && input=no
  until g=$(graph) && studio_links "$g" $input; do
    [ "$(date +%s)" -ge $deadline ] && fail "$2: not connected to the studio within $1 s: $(head -n 40 <<<"$g")"
    sleep 0.1
  done
}

# The studio quits as a program does (TERM, on which it closes its client) while the server
# keeps running; waits until its ports have left the graph.
studio_quits() {
  local deadline=$(($(date +%s) + 60)) g
  kill_and_reap "$peer_pid" 10
  peer_pid=""
  until g=$(graph) && ! grep -q '^studio:' <<<"$g"; do
    [ "$(date +%s)" -ge $deadline ] && fail "the studio's ports still there 60 s after it quit: $(grep '^studio:' <<<"$g")"
    sleep 0.1
  done
}

expect_choices() {  # [midi-input]
  expect_ini audio outdev studio
  expect_ini midi indev "${1:-studio:midi out}"
  expect_ini midi outdev "studio:midi in"
}

# How many times the application has said that it plays on device $1.
plays_on() {  # device
  lines_in "$work/app$run.out" "Audio running on JACK, \"$1\""
}

# Stops the server under the running application (with KILL, else TERM) and the studio
# with it, starts it again without the studio, and waits until the application plays on
# the default device again; the choices stay.
restart_without_studio() {  # signal [midi-input]
  local stopped system
  stopped=$(lines_in "$work/app$run.out" "Audio stopped")
  system=$(plays_on system)
  if [ "$1" = KILL ]; then
    crash_jack
  else
    kill_and_reap "$jack_pid" 60
    jack_pid=""
  fi
  kill_and_reap "$peer_pid" 10
  wait_line "Audio stopped" 60 $((stopped + 1))
  start_jack
  wait_line 'Audio running on JACK, "system"' 60 $((system + 1))
  expect_choices "${2:-}"
}

# The studio back on the restarted server: the application plays on it again and connects
# it whole; late, once its ports registered after it runs are there too.
studio_back() {  # early|late what [no-input]
  local studio
  studio=$(plays_on studio)
  if [ "$1" = late ]; then start_studio late; else start_studio; fi
  wait_line 'Audio running on JACK, "studio"' 60 $((studio + 1))
  if [ "$1" = late ]; then add_late_ports; fi
  studio_connected 60 "$2" "${3:-}"
}

# Fails unless settings.ini is what the file $1 holds.
expect_settings_kept() {  # copy what
  cmp -s "$1" "$settings" || fail "$2 changed settings.ini: $(diff "$1" "$settings")"
}

# Preferences, opened by real input, left open while the server restarts (with signal $2)
# without the studio: its lists refill, the studio shown as the choice, marked as not
# connected (the first time, its picture); the studio comes back while it is open and is
# connected then. Cancel or OK ($1) with nothing touched: settings.ini as it was, the
# studio connected whole.
preferences_over_restart() {  # Cancel|OK signal
  open_prefs
  restart_without_studio "$2"
  if [ "$1" = Cancel ]; then check_shot "$prefs" preferences_awaited; fi
  studio_back early "back while Preferences is open"
  close_prefs "$1"
  expect_settings_kept "$kept" "$1 in Preferences left open over a restart"
  studio_connected 60 "after $1 in Preferences left open over a restart"
  echo "$1 in Preferences left open over a restart kept every choice; the studio, back meanwhile, is connected whole"
}

# Ends Preferences with Cancel (Escape) or OK.
close_prefs() {  # Cancel|OK
  focus "$prefs"
  if [ "$1" = OK ]; then
    xdotool mousemove --window "$prefs" 202 438 click 1
  else
    xdotool key Escape
  fi
  window_gone Preferences 30
}

# The studio quits while the server runs; Preferences opened meanwhile shows it as awaited.
# OK with nothing touched keeps settings.ini, and the studio, back, is connected whole.
preferences_while_studio_away() {
  studio_quits
  open_prefs
  check_shot "$prefs" preferences_awaited
  close_prefs OK
  expect_settings_kept "$kept" "OK in Preferences while the studio was away"
  start_studio
  studio_connected 60 "the studio back on a running server after OK in Preferences"
  expect_settings_kept "$kept" "the studio's return on a running server"
  echo "OK in Preferences while the studio was away from a running server kept every choice; back, it is connected whole"
}

# Preferences opened while the studio is awaited after a restart: Cancel after another MIDI
# input or buffer size keeps settings.ini; OK after only another MIDI input stores that.
preferences_while_awaited() {
  restart_without_studio KILL

  # The studio shown as the choice, marked as not connected (the picture: its output device
  # and MIDI ports).
  open_prefs
  check_shot "$prefs" preferences_awaited
  # Cancel after another MIDI input (the entry above the studio's, "virtual input").
  pick_next "$prefs" 97 339 Up
  close_prefs Cancel
  expect_settings_kept "$kept" "Cancel after another MIDI input"
  # Cancel after another buffer size (the server's 256 shown -> 1024).
  open_prefs
  pick_next "$prefs" 251 61
  xdotool key Down
  close_prefs Cancel
  expect_settings_kept "$kept" "Cancel after another buffer size"
  studio_back late "after Cancel"
  expect_settings_kept "$kept" "the studio's return"
  echo "Cancel in Preferences while the studio was awaited kept every choice; back, it is connected whole"

  # OK after only another MIDI input: that alone is stored.
  restart_without_studio TERM
  open_prefs
  pick_next "$prefs" 97 339 Up
  close_prefs OK
  expect_choices "virtual input"
  expect_ini audio buffer 512
  studio_back late "after OK" no-input
  expect_choices "virtual input"
  echo "OK in Preferences while the studio was awaited stored the MIDI input alone; back, the studio is connected"
}

# Preferences by real input on a window of the application's, with the studio chosen.
preferences_test() {
  local main prefs kept="$work/settings.kept"
  start_display
  start_jack
  start_studio
  printf '[audio]\ndriver=1\nbuffer=512\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n' \
    >"$settings"
  start_with_window
  studio_connected 60 "at start with a window"
  cp "$settings" "$kept"
  preferences_over_restart Cancel TERM
  preferences_over_restart OK KILL
  preferences_while_studio_away
  preferences_while_awaited
  quit_app TERM
  kill_and_reap "$jack_pid" 60
  jack_pid=""
  kill_and_reap "$peer_pid" 10
}

devices_test() {
  [ -n "${QM_JACK_PEER:-}" ] || fail "QM_JACK_PEER names no peer program"
  local round sig
  start_jack
  start_studio
  printf '[audio]\ndriver=1\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n' >"$settings"
  start_app
  wait_line 'Audio running on JACK, "studio"' 60
  studio_connected 60 "at start"
  expect_choices
  for round in 1 2; do
    sig=TERM
    [ $round -eq 2 ] && sig=KILL
    # Sound comes back on the default device; the choices stay.
    restart_without_studio $sig
    # The studio comes back later: connected by the application alone; the second time with
    # its second playback port registered once it runs.
    if [ $round -eq 1 ]; then
      studio_back early "round $round ($sig)"
    else
      studio_back late "round $round ($sig), a port registered late"
    fi
    expect_choices
    echo "round $round ($sig): the studio, back after the server, is connected and still chosen"
  done
  # The studio quits and starts again while the server keeps running: connected whole again
  # by the application alone.
  studio_quits
  start_studio
  studio_connected 60 "the studio restarted on a running server"
  expect_choices
  echo "the studio, restarted on a running server, is connected whole and still chosen"
  quit_app TERM
  # The server goes first, and the studio with it.
  kill_and_reap "$jack_pid" 60
  jack_pid=""
  kill_and_reap "$peer_pid" 10
  preferences_test
}
