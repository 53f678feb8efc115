# The main window on a virtual display of its own, driven by real input (XTEST through
# xdotool) only. Sourced by run_e2e.sh for its gui mode, whose helpers (start_jack,
# start_app, wait_line, client, quit_app, expect_ini, fail) it uses.

golden_dir="$QM_E2E_DIR/golden"
# A folder per mode: modes that run side by side take screenshots of the same names.
shots="${QM_E2E_OUTPUT:-$work}/$mode"
mkdir -p "$shots"

# A 1920x1080 virtual display (or of the size given) that no other test shares: its pointer
# and focus are ours.
start_display() {  # [WIDTHxHEIGHT]
  local fifo="$work/displayfd" n
  rm -f "$fifo"
  mkfifo "$fifo"
  # -noreset: once xset below leaves, the display would otherwise start afresh, with key
  # repeat on again, and drop the window manager or application connecting meanwhile.
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1920x1080}x24" -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  read -r -t 60 n <"$fifo" || fail "the virtual display did not start"
  export DISPLAY=":$n"
  # No key repeat: a key that xdotool presses and releases late on a busy machine would
  # otherwise come again and again (three Downs in a menu once chose two items further).
  xset r off || fail "cannot turn key repeat off"
  export GDK_BACKEND=x11 GDK_SCALE=1 GTK_THEME=Adwaita NO_AT_BRIDGE=1
}

# The application's shown X windows, one id a line, in xdotool's order; the arguments narrow
# the search (--all --name "^TITLE$"). xdotool's search stops at an X error and lists nothing
# when a window goes away while it walks the window tree (a menu or a dialog closing): read
# as a count, that was no window shown, and a wait for a window to go ended at once. Such a
# search, whose output then says more than window ids, is made again.
app_windows() {  # [xdotool-search-options...]
  local out try
  for try in $(seq 100); do
    out=$(xdotool search --onlyvisible --pid "$app_pid" "$@" 2>&1)
    if [[ "$out" =~ ^[0-9[:space:]]*$ ]]; then
      [ -z "$out" ] || echo "$out"
      return 0
    fi
  done
  fail "cannot list the application's windows: $(head -n 3 <<<"$out")"
}

# The id of the application's shown window titled exactly $1 (other than window $3).
window_of() {  # title timeout-seconds [other-than]
  local i=0 id=""
  while [ -z "$id" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended while waiting for window '$1'"
    [ $i -ge $(($2 * 20)) ] && fail "no window '$1' within $2 s"
    id=$(app_windows --all --name "^$1\$" | grep -v -x "${3:-none}" | head -n 1)
    [ -n "$id" ] || { sleep 0.05; i=$((i + 1)); }
  done
  echo "$id"
}

# Waits until no shown window of the application is titled $1.
window_gone() {  # title timeout-seconds
  local i=0
  while [ -n "$(app_windows --all --name "^$1\$")" ]; do
    [ $i -ge $(($2 * 20)) ] && fail "window '$1' still shown after $2 s"
    sleep 0.05
    i=$((i + 1))
  done
}

# The number of shown X windows of the application (a pop-up menu adds some).
shown_windows() { app_windows | wc -l; }

# Waits until the application shows more X windows than $1 (a pop-up opened), or exactly
# $1 with "-eq" (it closed again).
wait_shown() {  # count timeout-seconds [-gt|-eq]
  local i=0 op=${3:--gt}
  while ! [ "$(shown_windows)" "$op" "$1" ]; do
    [ $i -ge $(($2 * 20)) ] && fail "the application shows $(shown_windows) windows, want $op $1"
    sleep 0.05
    i=$((i + 1))
  done
}

# Gives a window the keyboard (no window manager does it under a bare X server).
focus() { xdotool windowfocus --sync "$1" || fail "cannot focus window $1"; }

# Waits until the window (the editor, or a dialog whose golden is taken) shows whole and
# still: two screenshots in a row alike, and not the black of a window whose first frame has
# not come yet.
# Each look is one process (each counts on a loaded machine): the new screenshot replaces the
# last one, and its mean and the pixels that differ from the last one are printed.
wait_drawn() {  # window
  local i=0 prev="$work/drawn.png" seen
  import -silent -window "$1" "$prev" || fail "no screenshot"
  while :; do
    [ $i -ge 120 ] && fail "the editor did not settle on screen within 60 s"
    sleep 0.5
    i=$((i + 1))
    seen=$(timeout 60 convert -define x:silent=true "x:$1" "$prev" \
      "(" -clone 0 -write "$prev" -format '%[fx:mean > 0.05] ' -write info: +delete ")" \
      -metric AE -compare -format '%[distortion]' info: 2>&1) || fail "no screenshot: $seen"
    [ "$seen" = "1 0" ] && return 0
  done
}

# Starts the application on JACK and waits for its main window ($main).
start_main() {
  start_app
  wait_line "Audio running on JACK" 60
  main=$(window_of Quavermill 60)
}

# The same, and waits until the window is drawn (a click on a window mapped but not yet
# drawn missed its menu bar on a slow machine), then gives it the keyboard.
start_with_window() {
  start_main
  wait_drawn "$main"
  focus "$main"
}

# Compares the window with golden/$2.png: at most 0.1 % of the pixels may differ by more
# than 3 % in a channel. A window just shown may not be painted whole yet on a busy
# machine, so the screenshot is taken again until it matches or $3 seconds (10 by default)
# have passed; a new golden (QM_UPDATE_GOLDENS=1) is taken once the window is drawn and
# still (wait_drawn). The screenshot stays in $shots, with the difference image on a mismatch.
check_shot() {  # window name [timeout-seconds]
  local actual="$shots/$2.actual.png" golden="$golden_dir/$2.png" size allowed differing
  if [ "${QM_UPDATE_GOLDENS:-}" = 1 ]; then
    wait_drawn "$1"
    import -silent -window "$1" "$actual" || fail "no screenshot of $2"
    mkdir -p "$golden_dir" && cp "$actual" "$golden" && echo "rewrote $golden"
    return
  fi
  [ -f "$golden" ] || fail "no golden $golden (QM_UPDATE_GOLDENS=1 makes it)"
  size=$(identify -format '%w %h' "$golden")
  allowed=$((${size% *} * ${size#* } / 1000))
  matching_shot "$1" "$actual" "$golden" "$allowed" "${3:-10}"
  [ "$(identify -format '%w %h' "$actual")" = "$size" ] ||
    fail "$2 is $(identify -format '%w %h' "$actual"), its golden $size"
  differing=$(compare -metric AE -fuzz 3% "$golden" "$actual" "$shots/$2.diff.png" 2>&1 >/dev/null)
  differing=${differing%%.*}
  [ "${differing:-999999}" -le "$allowed" ] ||
    fail "$2 differs from its golden in $differing pixels (see $shots/$2.diff.png)"
  rm -f "$shots/$2.diff.png"
}

# Screenshots of window $1 into $2 until one differs from golden $3 in at most $4 pixels,
# for at most $5 seconds; the last one stays in $2.
matching_shot() {  # window file golden pixels timeout-seconds
  local i=0
  while :; do
    import -silent -window "$1" "$2" || fail "no screenshot of $(basename "$3" .png)"
    [ "$(compare -metric AE -fuzz 3% "$3" "$2" null: 2>&1 | cut -d. -f1)" -le "$4" ] 2>/dev/null && return
    [ $i -ge $(($5 * 4)) ] && return
    sleep 0.25
    i=$((i + 1))
  done
}

# Picks the entry after the selected one in a drop-down list of the dialog at (x, y): a
# click opens its list and leaves the keyboard focus on it, Escape closes the list
# again, and Down picks (or the key given: Up picks the entry before).
pick_next() {  # dialog x y [key]
  local before
  before=$(shown_windows)
  xdotool mousemove --window "$1" "$2" "$3" click 1
  wait_shown "$before" 30 -gt
  xdotool key Escape
  wait_shown "$before" 30 -eq
  xdotool key "${4:-Down}"
}

# Waits for the application to end by itself; fails unless with exit code 0.
wait_exit() {  # what-ended-it
  local i=0 rc
  while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
  kill -0 "$app_pid" 2>/dev/null && fail "the application still runs 60 s after $1"
  wait "$app_pid"
  rc=$?
  app_pid=""
  [ $rc -eq 0 ] || fail "the application ended with code $rc after $1"
  echo "ended with code 0 after $1"
}

gui_test() {
  local main prefs
  start_display
  start_jack
  jack_settings off
  start_with_window
  check_shot "$main" main_window

  # Preferences from the menu bar (File, then its first item) where the window carries
  # one above its client area, else with Ctrl+,. Cancel keeps everything.
  local before height
  height=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
  before=$(shown_windows)
  if [ "$height" -gt 670 ]; then
    xdotool mousemove --window "$main" 20 12 click 1
    wait_shown "$before" 30 -gt
    xdotool key Down Return
  else
    echo "no menu bar above the client area: Preferences opened with Ctrl+,"
    xdotool key ctrl+comma
  fi
  prefs=$(window_of Preferences 30)
  focus "$prefs"
  check_shot "$prefs" preferences
  xdotool key Escape
  window_gone Preferences 30
  expect_ini audio buffer 512

  # And with Ctrl+,: a new buffer size and MIDI output, then OK. The lists sit where the
  # dialog's template puts them (dialog units scaled by 1.5).
  focus "$main"
  xdotool key ctrl+comma
  prefs=$(window_of Preferences 30)
  focus "$prefs"
  pick_next "$prefs" 251 61   # buffer size: the server's 256 shown -> 512
  xdotool key Down            # -> 1024
  pick_next "$prefs" 97 384   # MIDI output: off -> virtual output
  xdotool mousemove --window "$prefs" 202 438 click 1   # OK
  window_gone Preferences 30
  expect_ini audio buffer 1024
  expect_ini midi outdev "virtual output"
  expect_ini midi indev "virtual input"
  client 90 wait-ports 60 || fail "ports after OK"
  client 240 run host 2 || fail "audio and MIDI after OK"

  # About from the Help menu: a message box over the main window, closed with Return.
  focus "$main"
  before=$(shown_windows)
  xdotool mousemove --window "$main" 62 12 click 1
  wait_shown "$before" 30 -gt
  xdotool key Down Return
  about=$(window_of Quavermill 30 "$main")
  focus "$about"
  xdotool key Return
  wait_shown "$before" 30 -eq

  # Ctrl+Q: a clean end, every port gone.
  focus "$main"
  xdotool key ctrl+q
  wait_exit Ctrl+Q
  client 90 gone 60 || fail "ports left after Ctrl+Q"

  # A second run finds the choice kept: the virtual output is back at once.
  start_main
  expect_ini audio buffer 1024
  expect_ini midi outdev "virtual output"
  client 90 wait-ports 60 || fail "ports in the second run"
  quit_app TERM
  client 90 gone 60 || fail "ports left after the second run"

  # The close box, as a window manager sends it: a clean end too.
  start_main
  client 90 wait-ports 60 || fail "ports in the third run"
  "$QM_CLOSE_WINDOW" "$main" || fail "the main window does not take a close request"
  wait_exit "the close box"
  client 90 gone 60 || fail "ports left after the close box"
}
