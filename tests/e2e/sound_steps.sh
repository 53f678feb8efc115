# The sound server as a user meets it, with a window on a virtual display under a window
# manager (openbox): started while neither JACK nor PulseAudio answers, the application
# says why in one message box and one terminal line, and when a JACK server starts 5 s
# later its audio and MIDI come by themselves (the ports connected as the settings say,
# the sequence playing) without a single input to the window and without another message,
# and the message box closes by itself. Preferences shows the server's period and rate,
# and lists the devices once they exist when it was opened before; Apply and OK without a
# server say so once each; "Config..." names the package to install, or starts qjackctl.
# A server that goes away mid-session is said in one message box, which closes by itself
# once the server runs again and the sound is back. A server that stalls under Preferences
# holds neither the window nor, once it goes on, the sound. Sourced by run_e2e.sh for its
# sound mode, after gui_steps.sh, whose helpers it uses.

# What the application says while a stalled JACK server holds its last client, which it let
# go, so that no new client can connect.
held_text="The JACK server does not answer, and keeps Quavermill's last client from closing: the sound comes back by itself once the server answers again, or else after Quavermill is restarted."

# What the application says with automatic driver choice, no JACK server, PulseAudio
# silent and ALSA without a card.
no_server_text="No JACK server is running and PulseAudio does not answer. Start the JACK server (the sound then starts by itself), or choose a driver. Please check your soundcard settings in Preferences."

# Automatic driver choice; the devices and MIDI ports a user would have: the server's own
# device, the application's own virtual MIDI ports.
sound_settings() {
  cat >"$settings" <<EOF
[audio]
driver=0
indev=system
outdev=system
buffer=512
[midi]
indev=virtual input
outdev=virtual output
EOF
}

# Starts the application with neither JACK nor PulseAudio answering, ALSA without a card,
# and PATH holding only $work/bin (where the test puts set-up tools, or none).
start_app_without_sound() {
  mkdir -p "$work/bin"
  : >"$work/alsa.conf"
  PATH="$work/bin" PULSE_SERVER="unix:$work/no-pulse-server" ALSA_CONFIG_PATH="$work/alsa.conf" start_app
}

# The number of the application's shown windows titled $1.
count_windows() { app_windows --all --name "^$1\$" | wc -l; }

# Fails unless the application's terminal holds the no-server line exactly $1 times.
expect_error_lines() {  # count
  local n
  n=$(cat "$work/app$run.out" "$work/app$run.err" | grep -cxF "Error: $no_server_text")
  [ "$n" -eq "$1" ] || fail "the terminal said the cause $n times, want $1: $(grep -h Error "$work/app$run.err")"
}

# Fails when a message box titled $1 is shown now, or shows up within a second.
expect_no_box() { expect_boxes "$1" 0 "$2"; }

# Fails unless exactly $2 message boxes titled $1 show now and for a second after: a second
# message would come at once after the first.
expect_boxes() {  # title count what
  local i
  for i in $(seq 1 10); do
    [ "$(count_windows "$1")" -eq "$2" ] || fail "$(count_windows "$1") message boxes '$1' after $3, want $2"
    sleep 0.1
  done
}

# Closes the message box $1 (titled $2) with Return.
close_box() {  # window title
  focus "$1"
  xdotool key Return
  window_gone "$2" 30
}

# check_shot (gui_steps.sh), the pointer moved off the windows first: a button under it is
# drawn lit.
wait_shot() {  # window name timeout-seconds
  xdotool mousemove 1919 1079
  check_shot "$1" "$2" "$3"
}

# Starts a JACK server while the application tries again by itself and waits for its
# audio (the count-th "Audio running", the first by default); sets recovery_ms to the time
# from the server's answer to the application's stream. A server that stalls while clients
# open against its start is started again, at most twice (as start_jack_for_app).
start_jack_and_recover() {  # [count]
  local try t0
  for try in 1 2 3; do
    start_jack
    t0=$(date +%s%N)
    if saw_line "Audio running on JACK" 90 "${1:-1}"; then
      recovery_ms=$((($(date +%s%N) - t0) / 1000000))
      return 0
    fi
    echo "no audio within 90 s of the server's start (server $try), which stalled:"
    tail -n 8 "$work/jackd.log"
    crash_jack
  done
  fail "no audio on three servers"
}

# Fails unless the application's audio outputs are connected to the server's playback ports.
expect_connected() {
  local lsp
  lsp=$(jack_ports -c)
  for c in 0 1; do
    echo "$lsp" | awk -v p="Quavermill:outport $c" -v t="system:playback_$((c + 1))" \
      '$0 == p {on = 1; next} /^[^ \t]/ {on = 0} on && $1 == t {found = 1} END {exit !found}' ||
      fail "Quavermill:outport $c is not connected to system:playback_$((c + 1)): $lsp"
  done
}

# Opens Preferences with Ctrl+, on the main window and gives it the keyboard ($prefs).
open_preferences() {
  focus "$main"
  xdotool key ctrl+comma
  prefs=$(window_of Preferences 30)
  focus "$prefs"
}

sound_test() {
  local main error prefs config recovery_ms limit_ms
  start_display
  start_window_manager
  sound_settings

  # 1. No server: one message box naming the cause, one terminal line saying the same.
  start_app_without_sound
  main=$(window_of Quavermill 60)
  error=$(window_of Error 60)
  focus "$error"
  wait_shot "$error" sound_no_server 30
  [ "$(count_windows Error)" -eq 1 ] || fail "$(count_windows Error) message boxes at start, want 1"
  expect_error_lines 1

  # A JACK server 5 s later: audio and MIDI come by themselves with nothing typed or
  # clicked, and the message box closes by itself.
  sleep 5
  start_jack_and_recover
  echo "audio $recovery_ms ms after the server answered"
  # 5 s in the optimized build; the sanitizer builds run slower (half the bound on a restart).
  limit_ms=$((${QM_E2E_RESTART_LIMIT_MS:-10000} / 2))
  [ "$recovery_ms" -le "$limit_ms" ] ||
    fail "audio came $recovery_ms ms after the server answered, want $((limit_ms / 1000)) s at most"
  client 90 wait-ports 60 || fail "ports after the server came"
  expect_connected
  window_gone Error 30
  client 240 run sequencer 4 || fail "the sequence after the server came"
  expect_no_box Error "the server came"
  expect_error_lines 1

  # Preferences shows what runs: the server's device, its period (256; the settings ask
  # for 512) and its rate.
  open_preferences
  wait_shot "$prefs" sound_preferences 30

  # Config... on JACK: without qjackctl it names the package to install; with it, starts it.
  xdotool mousemove --window "$prefs" 251 243 click 1
  config=$(window_of Config 30)
  focus "$config"
  wait_shot "$config" sound_config_no_tool 30
  close_box "$config" Config
  for tool in qjackctl pavucontrol; do
    printf '#!/bin/sh\necho %s >"%s/tool-started"\n' "$tool" "$work" >"$work/bin/$tool"
    chmod 755 "$work/bin/$tool"
  done
  focus "$prefs"
  xdotool mousemove --window "$prefs" 251 243 click 1
  local i=0
  until [ -s "$work/tool-started" ]; do
    [ $i -ge 600 ] && fail "Config... started no tool within 30 s"
    sleep 0.05
    i=$((i + 1))
  done
  [ "$(cat "$work/tool-started")" = qjackctl ] || fail "Config... on JACK started $(cat "$work/tool-started")"
  expect_no_box Config "Config... started qjackctl"
  focus "$prefs"
  xdotool key Escape
  window_gone Preferences 30
  expect_no_box Error "the recovery"
  expect_error_lines 1

  # The server goes away mid-session: one message box says so, and it closes by itself once
  # a server runs again and the sound is back.
  crash_jack
  error=$(window_of Error 60)
  wait_shot "$error" sound_lost 30
  expect_boxes Error 1 "the loss"
  start_jack_and_recover 2
  window_gone Error 30
  client 90 wait-ports 60 || fail "ports after the server came back"
  expect_connected
  expect_no_box Error "the sound came back"
  quit_app TERM
  client 90 gone 60 || fail "ports left after SIGTERM"
  kill_and_reap "$jack_pid" 60
  jack_pid=""

  # 2. No server, Preferences: Apply and OK each say the cause once; opened again, it
  #    lists the server's devices once the server comes.
  sound_settings
  start_app_without_sound
  main=$(window_of Quavermill 60)
  error=$(window_of Error 60)
  close_box "$error" Error
  open_preferences
  xdotool mousemove --window "$prefs" 118 438 click 1   # Apply
  error=$(window_of Error 30)
  focus "$error"
  # The same text; keys typed before light the box's focus ring.
  wait_shot "$error" sound_no_server_apply 30
  close_box "$error" Error
  expect_no_box Error "Apply"
  focus "$prefs"
  xdotool mousemove --window "$prefs" 202 438 click 1   # OK
  error=$(window_of Error 30)
  close_box "$error" Error
  window_gone Preferences 30
  expect_no_box Error "OK"
  open_preferences
  start_jack_and_recover
  client 90 wait-ports 60 || fail "ports after the server came, Preferences open"
  wait_shot "$prefs" sound_preferences 30
  # Cancel keeps the stream that came by itself.
  focus "$prefs"
  xdotool key Escape
  window_gone Preferences 30
  client 240 run host 2 || fail "audio and MIDI after Cancel"
  expect_no_box Error "the recovery with Preferences open"
  quit_app TERM
  client 90 gone 60 || fail "ports left after the second run"

  stalled_server_test
}

# 3. The running server stalls under Preferences (stopped, as a hung one looks). The MIDI output
#    switched on then waits for the server with its port's first registration, and the
#    window still answers: Apply, then Cancel, close Preferences within seconds. Another
#    driver picked lets the client go, which the server then holds: Cancel goes back to JACK,
#    the window says once what holds the sound, which comes back once the server goes on,
#    and the box closes by itself.
stalled_server_test() {
  local main prefs error t0 ms running
  jack_settings off
  start_app
  main=$(window_of Quavermill 60)
  wait_line "Audio running on JACK" 60

  open_preferences
  kill -STOP "$jack_pid"
  pick_next "$prefs" 97 384   # MIDI output: off -> virtual output
  xdotool mousemove --window "$prefs" 118 438 click 1   # Apply
  xdotool key Escape
  t0=$(date +%s%N)
  window_gone Preferences 20
  ms=$((($(date +%s%N) - t0) / 1000000))
  echo "Preferences closed $ms ms after Cancel while the server stalled"
  kill -CONT "$jack_pid"
  client 90 wait-ports 60 || fail "ports once the server went on"

  running=$(lines_in "$work/app$run.out" "Audio running")
  open_preferences
  kill -STOP "$jack_pid"
  pick_next "$prefs" 105 61   # driver: JACK -> PulseAudio
  focus "$prefs"
  xdotool key Escape
  window_gone Preferences 30
  wait_line "$held_text" 60
  error=$(window_of Error 30)
  wait_shot "$error" sound_held 30
  kill -CONT "$jack_pid"
  wait_line "Audio running on JACK" 90 $((running + 1))
  window_gone Error 30
  expect_no_box Error "the sound came back after the stall"
  [ "$(grep -cF "$held_text" "$work/app$run.out")" -eq 1 ] || fail "what held the sound was not said once"
  quit_app TERM
  client 90 gone 60 || fail "ports left after the stalls"
}
