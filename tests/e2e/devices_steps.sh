# Devices chosen in settings.ini that come back later than their JACK server: another
# client ("studio", the peer program with MIDI ports) as the audio output and as the MIDI
# input and output. The server is stopped (TERM, then KILL) and started again without the
# studio, which comes back only once the application plays again on the default device:
# settings.ini keeps the choices all along, and the application connects the studio by
# itself, its audio and both MIDI ports; the second time the studio registers its second
# playback port only once it runs (as mixers and patchbays do), and that port is connected
# too. Then, with a window, Preferences opened by real input while the studio is awaited:
# it shows the studio as the choice, marked as not connected; Cancel after another MIDI
# input or buffer size leaves settings.ini as it was and the studio is connected whole once
# back; OK after only another MIDI input stores that alone. Sourced by run_e2e.sh for its
# devices mode, after gui_steps.sh and dialog_steps.sh, whose helpers it uses.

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

# Whether the server's graph connects port $1 to port $2, as jack_lsp -c lists it.
connected() {  # port other
  timeout 30 jack_lsp -c 2>/dev/null |
    awk -v a="$1" -v b="   $2" '$0 !~ /^ / {p = $0; next} p == a && $0 == b {f = 1} END {exit !f}'
}

# Waits until the application's audio ports and its MIDI output are connected to the
# studio's, and its MIDI input too, or with "no-input" not.
studio_connected() {  # timeout-seconds what [no-input]
  local deadline=$(($(date +%s) + $1)) input=yes
  [ "${3:-}" = no-input ] && input=no
  until connected "Quavermill:outport 0" "studio:port 0" && connected "Quavermill:outport 1" "studio:port 2" &&
    connected "Quavermill:From Quavermill" "studio:midi in" &&
    { [ $input = yes ] && connected "Quavermill:To Quavermill" "studio:midi out" ||
      { [ $input = no ] && ! connected "Quavermill:To Quavermill" "studio:midi out"; }; }; do
    [ "$(date +%s)" -ge $deadline ] &&
      fail "$2: not connected to the studio within $1 s: $(timeout 30 jack_lsp -c 2>&1 | head -n 40)"
    sleep 0.1
  done
}

expect_choices() {  # [midi-input]
  expect_ini audio outdev studio
  expect_ini midi indev "${1:-studio:midi out}"
  expect_ini midi outdev "studio:midi in"
}

# Stops the server under the running application (with KILL, else TERM) and the studio
# with it, starts it again without the studio, and waits until the application plays on
# the default device the count-th time; the choices stay.
restart_without_studio() {  # signal count [midi-input]
  local stopped
  stopped=$(lines_in "$work/app$run.out" "Audio stopped")
  if [ "$1" = KILL ]; then
    crash_jack
  else
    kill_and_reap "$jack_pid" 60
    jack_pid=""
  fi
  kill_and_reap "$peer_pid" 10
  wait_line "Audio stopped" 60 $((stopped + 1))
  start_jack
  wait_line 'Audio running on JACK, "system"' 60 "$2"
  expect_choices "${3:-}"
}

# The studio back, late: connected whole once its late ports are there (count: the
# count-th stream on it).
studio_back_late() {  # count what [no-input]
  start_studio late
  wait_line 'Audio running on JACK, "studio"' 60 "$1"
  add_late_ports
  studio_connected 60 "$2" "${3:-}"
}

# Fails unless settings.ini is what the file $1 holds.
expect_settings_kept() {  # copy what
  cmp -s "$1" "$settings" || fail "$2 changed settings.ini: $(diff "$1" "$settings")"
}

# Preferences by real input while the studio is awaited, on a window of the application's.
preferences_while_awaited() {
  local main prefs kept="$work/settings.kept"
  start_display
  start_jack
  start_studio
  printf '[audio]\ndriver=1\nbuffer=512\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n' \
    >"$settings"
  start_with_window
  studio_connected 60 "at start with a window"
  restart_without_studio KILL 1
  cp "$settings" "$kept"

  # The studio shown as the choice, marked as not connected (the picture: its output device
  # and MIDI ports).
  open_prefs
  check_shot "$prefs" preferences_awaited
  # Cancel after another MIDI input (the entry above the studio's, "virtual input").
  pick_next "$prefs" 97 339 Up
  xdotool key Escape
  window_gone Preferences 30
  expect_settings_kept "$kept" "Cancel after another MIDI input"
  # Cancel after another buffer size (the server's 256 shown -> 1024).
  open_prefs
  pick_next "$prefs" 251 61
  xdotool key Down
  xdotool key Escape
  window_gone Preferences 30
  expect_settings_kept "$kept" "Cancel after another buffer size"
  studio_back_late 2 "after Cancel"
  expect_settings_kept "$kept" "the studio's return"
  echo "Cancel in Preferences while the studio was awaited kept every choice; back, it is connected whole"

  # OK after only another MIDI input: that alone is stored.
  restart_without_studio TERM 2
  open_prefs
  pick_next "$prefs" 97 339 Up
  xdotool mousemove --window "$prefs" 202 438 click 1   # OK
  window_gone Preferences 30
  expect_choices "virtual input"
  expect_ini audio buffer 512
  studio_back_late 3 "after OK" no-input
  expect_choices "virtual input"
  echo "OK in Preferences while the studio was awaited stored the MIDI input alone; back, the studio is connected"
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
    restart_without_studio $sig $round
    # The studio comes back later: connected by the application alone; the second time with
    # its second playback port registered once it runs.
    if [ $round -eq 1 ]; then
      start_studio
      wait_line 'Audio running on JACK, "studio"' 60 $((round + 1))
      studio_connected 60 "round $round ($sig)"
    else
      studio_back_late $((round + 1)) "round $round ($sig), a port registered late"
    fi
    expect_choices
    echo "round $round ($sig): the studio, back after the server, is connected and still chosen"
  done
  quit_app TERM
  # The server goes first, and the studio with it.
  kill_and_reap "$jack_pid" 60
  jack_pid=""
  kill_and_reap "$peer_pid" 10
  preferences_while_awaited
}
