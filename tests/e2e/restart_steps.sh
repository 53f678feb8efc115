# JACK server restarts under one running application, beside a client of many ports (a busy
# studio's): the server is stopped, TERM and KILL in turn, and started again under the same
# name, and each time the application's ports must be back within a bound of the server's
# answer, its audio running. Servers that die at a random moment within two seconds of
# their start, while the application tries its stream again and reads their port tables,
# leave it running. Sourced by run_e2e.sh: the host mode runs a few rounds, the restarts
# mode (which tools/jack_restarts.sh runs on two loaded cores) as many as it is asked for,
# and the sudden deaths.

peer_pid=""

# Starts the client beside the application's on the server just started: QM_JACK_PEER with
# QM_E2E_PEER_PORTS ports (2000). It ends with its server; none without the program.
start_peer() {
  [ -n "${QM_JACK_PEER:-}" ] || return 0
  "$QM_JACK_PEER" "${QM_E2E_PEER_PORTS:-2000}" >/dev/null 2>&1 &
  peer_pid=$!
}

# Stops the JACK server with signal $1 and reaps it, and the peer that ends with it; a TERM
# gets time for a clean end.
stop_jack() {  # TERM|KILL
  if [ "$1" = KILL ]; then
    crash_jack
  else
    kill_and_reap "$jack_pid" 60
    jack_pid=""
  fi
  [ -n "$peer_pid" ] && kill_and_reap "$peer_pid" 10
  peer_pid=""
}

# Whether the application's audio and MIDI ports are all on the server now.
ports_there() {
  local lsp p
  lsp=$(timeout 30 jack_lsp 2>/dev/null)
  for p in "outport 0" "outport 1" "To Quavermill" "From Quavermill"; do
    echo "$lsp" | grep -qx "Quavermill:$p" || return 1
  done
}

# Looks for the ports, as a patchbay would, until they are there; false after $1 s.
ports_back() {  # timeout-seconds
  local deadline=$(($(date +%s) + $1))
  until ports_there; do
    [ "$(date +%s)" -ge $deadline ] && return 1
    sleep 0.1
  done
}

# Restarts the server $1 times under the running application (its audio running), TERM
# and KILL in turn. Each round waits until the application has said the loss, starts the
# server and its peer again, times the ports' return from the server's answer and waits for
# the application's audio. Without keep-going a round whose ports take longer than $2 ms
# fails; with it every round is counted, and only one whose ports or audio do not come
# within 60 s ends the count (the application's threads are shown). Sets restarts_back (the
# rounds back in time), restarts_worst_ms and restarts_lost (the round that never came
# back, 0 for none).
restart_rounds() {  # count limit-ms [keep-going]
  local i sig t0 ms running stopped
  restarts_back=0
  restarts_worst_ms=0
  restarts_lost=0
  running=$(lines_in "$work/app$run.out" "Audio running")
  stopped=$(lines_in "$work/app$run.out" "Audio stopped")
  for i in $(seq 1 "$1"); do
    sig=TERM
    [ $((i % 2)) -eq 0 ] && sig=KILL
    stop_jack $sig
    stopped=$((stopped + 1))
    wait_line "Audio stopped" 60 "$stopped"
    start_jack
    start_peer
    t0=$(date +%s%N)
    running=$((running + 1))
    if ! ports_back 60 || ! saw_line "Audio running" 60 "$running"; then
      echo "round $i ($sig): not back within 60 s of the server's answer"
      [ -n "${3:-}" ] || fail "round $i ($sig): the ports or the audio did not come back"
      show_threads application "$app_pid"
      restarts_lost=$i
      return 1
    fi
    ms=$((($(date +%s%N) - t0) / 1000000))
    [ $ms -gt $restarts_worst_ms ] && restarts_worst_ms=$ms
    echo "round $i ($sig): back in $ms ms"
    if [ $ms -le "$2" ]; then
      restarts_back=$((restarts_back + 1))
    elif [ -z "${3:-}" ]; then
      fail "round $i ($sig): back in $ms ms, want $2 ms at most"
    fi
  done
}

# Stops the running server, then $1 servers in a row (TERM and KILL in turn) each die at a
# random moment within 2 s of their answer, while the application tries its stream again
# every second or two and reads their port tables beside the peer's; it must live through
# each. Then a server that stays: the ports and the audio come back. Sets deaths_lived.
sudden_deaths() {  # count
  local i sig ms running
  deaths_lived=0
  stop_jack TERM
  for i in $(seq 1 "$1"); do
    sig=KILL
    [ $((i % 2)) -eq 0 ] && sig=TERM
    ms=$((RANDOM % 2000))
    start_jack
    start_peer
    sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
    stop_jack $sig
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended when server $i died ($sig) $ms ms after its answer"
    deaths_lived=$i
    echo "death $i ($sig after $ms ms): the application lives on"
  done
  running=$(lines_in "$work/app$run.out" "Audio running")
  start_jack
  start_peer
  ports_back 60 || fail "the ports did not come back after $1 sudden deaths"
  wait_line "Audio running" 60 $((running + 1))
}

# The restarts mode: the application on JACK without a window, the server restarted under
# it $1 times, every round counted; then $1 servers that die within 2 s of their start.
restarts_test() {  # count
  local limit=${QM_E2E_RESTART_LIMIT_MS:-5000}
  start_jack
  start_peer
  write_settings 1
  start_app
  wait_line "Audio running" 60
  ports_back 60 || fail "the ports are not all there at start"
  restart_rounds "$1" "$limit" keep-going
  echo "restarts: $restarts_back of $1 back within $limit ms; the slowest took $restarts_worst_ms ms"
  [ "$restarts_lost" -eq 0 ] || fail "round $restarts_lost never came back, nor could any after it"
  [ "$restarts_back" -eq "$1" ] || fail "$(($1 - restarts_back)) of $1 restarts not back within $limit ms"
  sudden_deaths "${QM_E2E_SUDDEN_DEATHS:-$1}"
  echo "sudden deaths: the application lived through $deaths_lived, and came back after them"
  quit_app TERM
}

# A quit while the application's client still waits for a stalled server to open it:
# nothing of it is on that server, so the application ends at once, and says nothing of a
# client left to the server.
quit_while_opening() {
  local t0 ms
  t0=$(date +%s%N)
  quit_app TERM
  ms=$((($(date +%s%N) - t0) / 1000000))
  echo "quit in $ms ms while the client still waited for the stalled server"
  ! grep -q "did not close" "$work/app$run.out" || fail "the quit waited for a client that never opened"
}
