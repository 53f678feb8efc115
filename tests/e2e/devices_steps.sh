# Devices chosen in settings.ini that come back later than their JACK server: another
# client ("studio", the peer program with MIDI ports) as the audio output and as the MIDI
# input and output. The server is stopped (TERM, then KILL) and started again without the
# studio, which comes back only once the application plays again on the default device:
# settings.ini keeps the choices all along, and the application connects the studio by
# itself, its audio and both MIDI ports. Sourced by run_e2e.sh for its devices mode.

# The studio is the peer the run's clean-up ends (peer_pid).

# Starts the studio on the server just started and waits until its ports are there.
start_studio() {
  "$QM_JACK_PEER" 4 studio midi >"$work/studio.out" 2>&1 &
  peer_pid=$!
  local i=0
  until grep -q ready "$work/studio.out" 2>/dev/null; do
    kill -0 "$peer_pid" 2>/dev/null || fail "the studio client did not start: $(cat "$work/studio.out")"
    [ $i -ge 1200 ] && fail "the studio client was not ready within 60 s"
    sleep 0.05
    i=$((i + 1))
  done
}

# Whether the server's graph connects port $1 to port $2, as jack_lsp -c lists it.
connected() {  # port other
  timeout 30 jack_lsp -c 2>/dev/null |
    awk -v a="$1" -v b="   $2" '$0 !~ /^ / {p = $0; next} p == a && $0 == b {f = 1} END {exit !f}'
}

# Waits until the application's audio and MIDI ports are connected to the studio's.
studio_connected() {  # timeout-seconds what
  local deadline=$(($(date +%s) + $1))
  until connected "Quavermill:outport 0" "studio:port 0" && connected "Quavermill:outport 1" "studio:port 2" &&
    connected "Quavermill:To Quavermill" "studio:midi out" &&
    connected "Quavermill:From Quavermill" "studio:midi in"; do
    [ "$(date +%s)" -ge $deadline ] &&
      fail "$2: not connected to the studio within $1 s: $(timeout 30 jack_lsp -c 2>&1 | head -n 40)"
    sleep 0.1
  done
}

expect_choices() {
  expect_ini audio outdev studio
  expect_ini midi indev "studio:midi out"
  expect_ini midi outdev "studio:midi in"
}

devices_test() {
  [ -n "${QM_JACK_PEER:-}" ] || fail "QM_JACK_PEER names no peer program"
  local round sig stopped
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
    stopped=$(grep -c "Audio stopped" "$work/app$run.out")
    if [ $sig = KILL ]; then
      crash_jack
    else
      kill_and_reap "$jack_pid" 60
      jack_pid=""
    fi
    kill_and_reap "$peer_pid" 10
    wait_line "Audio stopped" 60 $((stopped + 1))
    start_jack
    # Sound comes back on the default device; the choices stay.
    wait_line 'Audio running on JACK, "system"' 60 $round
    expect_choices
    # The studio comes back later: connected by the application alone.
    start_studio
    wait_line 'Audio running on JACK, "studio"' 60 $((round + 1))
    studio_connected 60 "round $round ($sig)"
    expect_choices
    echo "round $round ($sig): the studio, back after the server, is connected and still chosen"
  done
  quit_app TERM
  # The server goes first, and the studio with it: a server stopped after a client of it
  # was killed takes minutes to end.
  kill_and_reap "$jack_pid" 60
  jack_pid=""
  kill_and_reap "$peer_pid" 10
}
