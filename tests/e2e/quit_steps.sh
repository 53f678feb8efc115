# A quit with unsaved bank changes asks first: the running application under a window
# manager (openbox) on a virtual display of its own, driven by real input (XTEST through
# xdotool) and signals. Nothing changed since the start or the last load: Ctrl+Q quits at
# once. A step knob turned: Ctrl+Q, File > Quit and the main window's close box ask "Save
# changes to the bank before quitting?"; Escape, Cancel and closing the question (Alt+F4)
# keep the application running; Save with its chooser cancelled does not quit; Don't Save
# quits; Save to a file quits, and the file loads back with the knob as it was turned. A
# knob turned, then a program change from the test's JACK client and the previous-program
# button back: the knob is as turned, Ctrl+Q and the close box ask, and the bank saved then
# holds the turn. A quit cancelled over Preferences, where another driver was picked, leaves
# the ports and the settings file as they were.
# SIGTERM with changes quits without asking, and SIGINT ends an open question and quits.
# Sourced by run_e2e.sh for its quit and quit_save modes, after menu_steps.sh and
# dialog_steps.sh, whose helpers (and those of gui_steps.sh) it uses.

# Step 3's pitch knob turned up by a drag; keeps the picture of the knob as turned.
turn_knob() {
  local px py
  read -r px py <<<"$(point 444 504)"
  focus "$main"
  keep_region knob "40x48+$((px - 20))+$((py - 20))"
  xdotool mousemove --window "$main" "$px" "$py" mousedown 1
  for i in $(seq 1 8); do
    xdotool mousemove_relative -- 0 -2
    sleep 0.05
  done
  xdotool mouseup 1
  wait_region_changed knob "the pitch knob did not turn"
  # Away from the knob, which then shows no hover: its picture as turned, once still.
  xdotool mousemove --window "$main" 5 $((top + 5))
  settled_region "$region_knob" "$work/knob-turned.png"
}

# Waits until the turned knob's region looks as it was turned (same) or not (other).
wait_knob() {  # same|other what-failed
  local i=0 n
  while :; do
    n=$(import -window "$main" -crop "$region_knob" "$work/knob-now.png" &&
      compare -metric AE -fuzz 3% "$work/knob-turned.png" "$work/knob-now.png" null: 2>&1)
    if [ "$1" = same ] && [ "$n" = 0 ]; then return 0; fi
    if [ "$1" = other ] && [[ "$n" =~ ^[0-9] ]] && [ "$n" != 0 ]; then return 0; fi
    if [ $i -ge 100 ]; then
      cp "$work/knob-turned.png" "$work/knob-now.png" "$shots/"
      fail "$2 (see $shots/knob-*.png)"
    fi
    sleep 0.1
    i=$((i + 1))
  done
}

# A program change to program 1 from the test's JACK client, then the previous-program
# button ("<") back to program 0: the turn made before is still there.
leave_and_come_back() {
  local px py
  client 90 wait-ports 60 || fail "ports"
  menu_client 90 program 1 || fail "the program change was not sent"
  wait_knob other "the program change from MIDI did not show program 1"
  read -r px py <<<"$(point 52 130)"
  focus "$main"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  xdotool mousemove --window "$main" 5 $((top + 5))
  wait_knob same "back in program 0 after a program change from MIDI, the knob is not as it was turned"
  echo "the turn is kept through a program change from MIDI and back"
}

# A region of the main window ("WxH+X+Y") once two pictures of it in a row are alike.
settled_region() {  # geometry file
  local i=0
  import -window "$main" -crop "$1" "$2"
  while :; do
    [ $i -ge 100 ] && fail "the region $1 of the main window does not settle"
    sleep 0.2
    i=$((i + 1))
    import -window "$main" -crop "$1" "$work/settling.png"
    [ "$(compare -metric AE "$2" "$work/settling.png" null: 2>&1)" = 0 ] && return 0
    cp "$work/settling.png" "$2"
  done
}

# Fails unless the application still runs, with no question shown.
expect_running() {  # what
  kill -0 "$app_pid" 2>/dev/null || fail "the application ended after $1"
  window_gone Quit 30
  echo "still running after $1"
}

# The question, after the quit the keys ask for in the main window; sets box. It is a
# modal dialog of the main window, centred on it.
ask_by_keys() {  # keys...
  focus "$main"
  xdotool key "$@"
  box=$(window_of Quit 30)
  expect_dialog_of_main "$box" "the question"
  focus "$box"
}

# The file chooser that Save opened: the path typed into its location, then Return until
# the application has written the file and ended.
save_in_chooser() {  # path
  local chooser try i
  chooser=$(app_windows | grep -v -x "$main" | tail -n 1)
  [ -n "$chooser" ] || fail "no file chooser after Save"
  focus "$chooser"
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 20 "$1"
  # The location's completion may take the first Return; the chooser takes the next.
  for try in 1 2 3; do
    xdotool key Return
    i=0
    while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    kill -0 "$app_pid" 2>/dev/null || return 0
  done
}

# The questions of a quit (quit) and the quits by signal, close box and Save (quit_save), each
# a mode of its own, well within its time-out on a loaded machine.
quit_test() {  # quit|quit_save
  if [ "$1" = quit_save ]; then
    start_managed_editor
    quits_with_changes
  else
    quit_questions
  fi
}

quit_questions() {
  local box x y w h before
  # Nothing changed since the start: Ctrl+Q quits at once.
  start_managed_editor
  scale=0.5
  focus "$main"
  xdotool key ctrl+q
  wait_exit "Ctrl+Q with nothing changed"

  # A knob turned: Ctrl+Q asks. Escape, Cancel and the window manager's close of the box
  # (Alt+F4) keep the application running, and the next quit asks again.
  start_editor_window
  scale=0.5
  client 90 wait-ports 60 || fail "ports"
  turn_knob
  ask_by_keys ctrl+q
  check_shot "$box" quit_question
  xdotool key Escape
  expect_running "Escape in the question"
  ask_by_keys ctrl+q
  read -r x y w h <<<"$(geometry "$box")"
  # The buttons share the box's bottom row: Don't Save, Cancel, Save.
  xdotool mousemove --window "$box" $((w / 2)) $((h - 18)) click 1
  expect_running "Cancel"
  ask_by_keys ctrl+q
  xdotool key alt+F4
  expect_running "the question closed"

  # Preferences open with the next driver picked, which stops the sound and takes the
  # ports off JACK; Ctrl+Q there and Cancel in the question: Preferences was ended as its
  # Cancel ends it, so within 10 s every port is back, and the settings file is as before.
  cp "$settings" "$work/settings-before-quit.ini"
  open_prefs
  pick_driver "$prefs" 1
  client 90 gone 60 || fail "ports left after another driver was picked"
  xdotool key ctrl+q
  box=$(window_of Quit 30)
  focus "$box"
  read -r x y w h <<<"$(geometry "$box")"
  xdotool mousemove --window "$box" $((w / 2)) $((h - 18)) click 1
  expect_running "Cancel in the question over Preferences"
  window_gone Preferences 30
  client 90 wait-ports 10 || fail "ports not back within 10 s of a cancelled quit over Preferences"
  cmp -s "$settings" "$work/settings-before-quit.ini" ||
    fail "settings.ini changed by a cancelled quit: $(diff "$work/settings-before-quit.ini" "$settings")"

  # Save with its chooser cancelled does not quit; File > Quit asks again.
  before=$(shown_windows)
  ask_by_keys ctrl+q
  xdotool key Return
  window_gone Quit 30
  wait_shown "$before" 30 -gt
  xdotool key Escape
  wait_shown "$before" 30 -eq
  expect_running "Save with the chooser cancelled"
  focus "$main"
  xdotool mousemove --window "$main" 20 12 click 1
  wait_shown "$before" 30 -gt
  xdotool key Down Down Return
  box=$(window_of Quit 30)
  focus "$box"

  # Don't Save (Alt+D) quits.
  xdotool key alt+d
  wait_exit "Don't Save"
  client 90 gone 60 || fail "ports left after Don't Save"

}

# Started with the editor shown (start_managed_editor).
quits_with_changes() {
  local box x y w h before
  # SIGTERM with changes quits without asking; SIGINT while the question is open ends it
  # and quits. A program change from MIDI and back keeps the turn: Ctrl+Q asks.
  scale=0.5
  turn_knob
  quit_app TERM
  start_editor_window
  scale=0.5
  turn_knob
  leave_and_come_back
  ask_by_keys ctrl+q
  quit_app INT

  # The main window's close box asks, also after a program change from MIDI and back; Save
  # to a file quits once the file is written.
  start_editor_window
  scale=0.5
  turn_knob
  leave_and_come_back
  rm -f "$files/quit.fxb"
  before=$(shown_windows)
  read -r x y w h <<<"$(geometry "$main")"
  xdotool mousemove $((x + w - 10)) $((y - 11)) click 1
  box=$(window_of Quit 30)
  focus "$box"
  xdotool key Return
  window_gone Quit 30
  wait_shown "$before" 30 -gt
  save_in_chooser "$files/quit.fxb"
  wait_exit "Save to a file"
  [ -s "$files/quit.fxb" ] || fail "Save quit without writing $files/quit.fxb"

  # The saved bank loads back with the knob as it was turned; after the load Ctrl+Q quits
  # at once.
  start_editor_window
  scale=0.5
  options_file 5 "$files/quit.fxb"
  wait_knob same "the knob after loading the saved bank is not as it was turned"
  echo "the saved bank loads back with the knob as turned"
  focus "$main"
  xdotool key ctrl+q
  wait_exit "Ctrl+Q after a bank load"
}
