# MIDI Thru and the MIDI output as a host and a player meet them, on JACK, with MIDI Thru
# on: a host's panic (All Sound Off and All Notes Off on all 16 channels in one period)
# releases every note held through MIDI Thru, at periods 256 and 1024, and a flood whose
# output overflows JACK's buffer for a while loses nothing; MIDI sent while no stream runs
# (a server without audio ports) never plays once a device appears and the stream starts,
# and MIDI sent while it runs all comes through; the sustain pedal and a key held on MIDI
# channel 3 while PLAY is clicked (real input on a virtual display) are let go of downstream;
# the MIDI output switched in Preferences (by real input) from one synth to another, while
# the sustain pedal and a key are held through MIDI Thru and while the sequence plays tied
# notes: the synth left gets the release of all it held, the new one no release of what it
# never got. Sourced by run_e2e.sh for its thru mode, after gui_steps.sh, editor_steps.sh and
# dialog_steps.sh, whose helpers (start_display, start_with_window, click_canvas, open_prefs,
# pick_next) it uses.

# A server on the dummy driver without audio ports: the application finds no device on it.
start_jack_without_ports() {
  start_jackd -d dummy -r 48000 -p 256 -C 0 -P 0
}

stop_jack() {
  kill_and_reap "$jack_pid" 60
  jack_pid=""
}

# Waits for a file the test's client writes, while the client runs.
wait_client_file() {  # path timeout-seconds
  local i=0
  while [ ! -f "$1" ]; do
    kill -0 "$listen_pid" 2>/dev/null || fail "the client ended before $(basename "$1")"
    [ $i -ge $(($2 * 20)) ] && fail "no $(basename "$1") within $2 s"
    sleep 0.05
    i=$((i + 1))
  done
}

# Starts the application with its window, and finds the editor below the menu bar (bar).
start_editor() {
  start_with_window
  bar=$(($(xwininfo -id "$main" | awk '/Height:/ {print $2}') - 670))
}

click_play() { click_canvas "$main" 548 1232; }

# The test client's turn $2 (the file $1.$2, see e2e_client.py's turn()): waits for it,
# runs the command and hands the turn back.
take_turn() {  # file turn command...
  local file=$1 turn=$2
  shift 2
  wait_client_file "$file.$turn" 120
  "$@"
  touch "$file.$turn.done"
}

# Picks the entry after the chosen one in Preferences' MIDI output list (with Up, the one
# before), then OK: settings.ini names the new output.
switch_output() {  # key port
  local prefs
  open_prefs
  pick_next "$prefs" 97 384 "$1"
  xdotool mousemove --window "$prefs" 202 438 click 1   # OK
  window_gone Preferences 30
  expect_ini midi outdev "$2"
}

# The MIDI output switched in Preferences from synth A to synth B, both MIDI inputs of the
# test's client (switch in e2e_client.py, which checks what each got): while the sequence is
# stopped and the player holds the pedal and a key through MIDI Thru, then, back on A, while
# the sequence plays tied notes there. The client's ports come first, so that the output
# chosen in settings.ini is there at start.
output_switched() {
  local synths="$work/synths" a=qm-e2e-synths:synth_a b=qm-e2e-synths:synth_b
  "$QM_MAKE_BANK" --tied "$bank" >"$work/make_bank.log" 2>&1 || fail "cannot write the bank of tied steps"
  timeout 400 "$PY" "$CLIENT" switch "$synths" &
  listen_pid=$!
  wait_client_file "$synths" 120
  jack_settings "$a"
  start_editor
  expect_ini midi outdev "$a"
  take_turn "$synths" held switch_output Down "$b"
  take_turn "$synths" back switch_output Up "$a"
  take_turn "$synths" play click_play
  take_turn "$synths" playing switch_output Down "$b"
  take_turn "$synths" stop click_play
  wait "$listen_pid" || fail "the MIDI output switched in Preferences"
  listen_pid=""
  quit_app TERM
}

thru_test() {
  sed -i 's/^MIDI Thru=false$/MIDI Thru=true/' "$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini"

  # 1. The panic, headless, at two periods; the flood at the first.
  local flood=flood
  for period in 256 1024; do
    start_jack
    jack_settings
    start_app
    wait_line "Audio running on JACK" 60
    client 90 wait-ports 60 || fail "ports"
    echo "period $period:"
    client 240 panic $flood || fail "the panic or the flood through MIDI Thru at period $period"
    quit_app TERM
    stop_jack
    flood=""
  done
  period=256

  # 2. No stream at first: the server has no audio ports. What is sent then never plays;
  #    the stream starts once the client's own ports give it a device.
  start_jack_without_ports
  jack_settings
  start_app
  wait_line "No display: running without a window" 60
  client 300 stale || fail "MIDI sent while no stream ran"
  grep -q "Audio running on JACK" "$work/app$run.out" || fail "the stream did not start"
  quit_app TERM
  stop_jack

  # 3. The sustain pedal and a key held on channel 3 when PLAY is clicked, both released
  #    while the sequence plays.
  start_display
  start_jack
  jack_settings
  start_editor
  client 90 wait-ports 60 || fail "ports"
  local hold="$work/hold"
  timeout 300 "$PY" "$CLIENT" hold "$hold" &
  listen_pid=$!
  wait_client_file "$hold" 120
  click_play
  touch "$hold.release"
  wait_client_file "$hold.released" 120
  click_play
  touch "$hold.stop"
  wait "$listen_pid" || fail "a key or pedal held when the sequence started"
  listen_pid=""
  quit_app TERM

  # 4. The MIDI output switched in Preferences while something is held there.
  output_switched
}
