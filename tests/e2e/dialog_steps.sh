# The main window's dialogs and quits on a virtual display of its own, by real input
# (XTEST through xdotool) and signals. dialogs_test: a quit while Preferences, About, a
# message box or the File menu is open (a signal, the main window's close, Ctrl+Q) ends them
# and the application cleanly; the dialogs are modal, transient for the main window, centred
# on it and of fixed size, and block its menus; Cancel puts back a failed Apply. display_test: a
# missing device is shown on the main window; a window taller than the screen (scale 2)
# keeps its top on it; the X server killed, or not answering at start. Sourced by run_e2e.sh for its dialogs and display modes, after gui_steps.sh, whose
# helpers it uses.

# Starts the application on JACK with its main window, and waits for its ports.
start_with_ports() {
  start_with_window
  client 90 wait-ports 60 || fail "ports (run $run)"
}

# Opens Preferences with Ctrl+, and gives it the keyboard.
open_prefs() {
  focus "$main"
  xdotool key ctrl+comma
  prefs=$(window_of Preferences 30)
  focus "$prefs"
}

# Opens About from the Help menu; its message box gets the keyboard.
open_about() {
  local before
  focus "$main"
  before=$(shown_windows)
  xdotool mousemove --window "$main" 62 12 click 1
  wait_shown "$before" 30 -gt
  xdotool key Down Return
  about=$(window_of Quavermill 30 "$main")
  focus "$about"
}

# Opens the File menu by a click on the main window's bar; sets shown to the windows shown
# before.
open_file_menu() {
  focus "$main"
  shown=$(shown_windows)
  xdotool mousemove --window "$main" 20 12 click 1
  wait_shown "$shown" 30 -gt
}

# The window's X property, as xprop prints it.
prop() { xprop -id "$1" "$2" 2>/dev/null; }

# A window's absolute position and size: "x y w h".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Fails unless the dialog is a modal dialog of the main window and centred on it (within a
# pixel: halves are rounded).
expect_dialog_of_main() {  # window what
  local m d
  prop "$1" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$main")" ||
    fail "$2 is not transient for the main window: $(prop "$1" WM_TRANSIENT_FOR)"
  prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "$2 is not modal: $(prop "$1" _NET_WM_STATE)"
  prop "$1" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || fail "$2 is not a dialog to a window manager"
  read -r mx my mw mh <<<"$(geometry "$main")"
  read -r dx dy dw dh <<<"$(geometry "$1")"
  m=$((2 * mx + mw - 2 * dx - dw))
  d=$((2 * my + mh - 2 * dy - dh))
  [ ${m#-} -le 2 ] && [ ${d#-} -le 2 ] ||
    fail "$2 at $dx,$dy ${dw}x$dh is not centred on the main window at $mx,$my ${mw}x$mh"
}

# Fails unless the window manager is told that the window keeps its size.
expect_fixed_size() {  # window what
  local hints min max
  hints=$(prop "$1" WM_NORMAL_HINTS)
  min=$(echo "$hints" | awk '/minimum size/ {print $(NF-2), $NF}')
  max=$(echo "$hints" | awk '/maximum size/ {print $(NF-2), $NF}')
  [ -n "$min" ] && [ "$min" = "$max" ] || fail "$2 can be resized: $hints"
}

dialogs_test() {
  local rc main prefs about error
  start_display
  start_jack
  jack_settings

  # Preferences is a fixed-size modal dialog of the main window, centred on it. Its owner
  # takes no input meanwhile: a click on the File menu and Down Return there do not open a
  # second Preferences (the keys reach the dialog, whose default button is OK), nor does
  # Ctrl+, pressed in the dialog.
  local shown
  start_with_ports
  shown=$(shown_windows)
  open_prefs
  expect_dialog_of_main "$prefs" Preferences
  expect_fixed_size "$prefs" Preferences
  xdotool key ctrl+comma
  xdotool mousemove --window "$main" 20 12 click 1
  focus "$prefs"
  xdotool key Return
  window_gone Preferences 30
  [ "$(shown_windows)" -eq "$shown" ] || fail "$(shown_windows) windows shown after Preferences, want $shown"

  # SIGTERM while Preferences is open: a clean end, every port gone.
  open_prefs
  quit_app TERM
  client 90 gone 60 || fail "ports left after SIGTERM over Preferences"

  # Ctrl+Q pressed in Preferences quits as well.
  start_with_ports
  open_prefs
  xdotool key ctrl+q
  wait_exit "Ctrl+Q in Preferences"
  client 90 gone 60 || fail "ports left after Ctrl+Q in Preferences"

  # About is a modal message box of the main window, centred on it; the main window's
  # close (a window manager's close box) ends it and the application.
  start_with_ports
  open_about
  expect_dialog_of_main "$about" About
  "$QM_CLOSE_WINDOW" "$main" || fail "the main window does not take a close request"
  wait_exit "the close box over About"
  client 90 gone 60 || fail "ports left after the close box over About"

  # Ctrl+Q pressed in About quits too, without its OK.
  start_with_ports
  open_about
  xdotool key ctrl+q
  wait_exit "Ctrl+Q in About"
  client 90 gone 60 || fail "ports left after Ctrl+Q in About"

  # Key equivalents pressed while the File menu is open: Ctrl+, closes it and opens
  # Preferences, which takes the keyboard; Ctrl+Q closes it and quits.
  start_with_ports
  open_file_menu
  xdotool key ctrl+comma
  prefs=$(window_of Preferences 30)
  [ "$(shown_windows)" -eq $((shown + 1)) ] ||
    fail "the File menu is still shown over Preferences: $(shown_windows) windows, want $((shown + 1))"
  focus "$prefs"
  xdotool key Return
  window_gone Preferences 30
  open_file_menu
  xdotool key ctrl+q
  wait_exit "Ctrl+Q in the open File menu"
  client 90 gone 60 || fail "ports left after Ctrl+Q in the open File menu"

  # A failed Apply, then Cancel: the settings file and the stream are as before. A failed
  # Apply is said in a message box over Preferences; SIGINT while both are open ends them
  # and the application.
  start_with_ports
  open_prefs
  pick_driver "$prefs" 2
  xdotool mousemove --window "$prefs" 118 438 click 1   # Apply
  error=$(window_of Error 30)
  focus "$error"
  xdotool key Return
  window_gone Error 30
  focus "$prefs"
  xdotool key Escape   # Cancel
  window_gone Preferences 30
  expect_ini audio driver 1
  client 90 wait-ports 60 || fail "ports after Cancel"
  client 240 run host 2 || fail "audio and MIDI after Cancel"
  open_prefs
  pick_driver "$prefs" 2
  xdotool mousemove --window "$prefs" 118 438 click 1   # Apply
  window_of Error 30 >/dev/null
  quit_app INT
  client 90 gone 60 || fail "ports left after SIGINT over Preferences and its message box"
}

# The display's side: a device missing at start is said on the main window; an X server
# killed under the application, and one that does not answer at start.
display_test() {
  local rc main error x y w h t0 waited
  start_display

  # No JACK server: the missing device is said on the main window, in one message box.
  jack_settings
  start_app
  main=$(window_of Quavermill 60)
  error=$(window_of Error 60)
  expect_dialog_of_main "$error" "The device error"
  focus "$error"
  xdotool key Return
  window_gone Error 30
  grep -c "Please check your soundcard settings in Preferences" "$work/app$run.err" "$work/app$run.out" |
    awk -F: '{n += $2} END {exit n == 1 ? 0 : 1}' || fail "the missing device was not said once on the terminal"
  quit_app TERM
  start_jack
  jack_settings

  # At scale 2 the editor is taller than this screen: the window keeps its top, with the
  # menu bar, on the screen.
  export GDK_SCALE=2
  start_main
  read -r x y w h <<<"$(geometry "$main")"
  [ "$h" -gt 1080 ] || fail "the window at scale 2 is $w x $h, want taller than the screen"
  [ "$x" -ge 0 ] && [ "$y" -eq 0 ] || fail "the window taller than the screen is at $x, $y, want its top at 0"
  quit_app TERM
  export GDK_SCALE=1

  # The X server killed under the running application while the JACK server stalls for a
  # second: one line, audio and MIDI closed, the client's close waited for until the server
  # goes on (not left to it to find), an exit code of its own.
  start_with_ports
  kill -STOP "$jack_pid"
  (sleep 1 && kill -CONT "$jack_pid") &
  local resume_pid=$!
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  local i=0
  while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
  kill -0 "$app_pid" 2>/dev/null && fail "the application still runs 60 s after the X server went away"
  wait "$app_pid"
  rc=$?
  app_pid=""
  wait "$resume_pid"
  [ $rc -eq 3 ] || fail "the application ended with code $rc when the X server went away, want 3"
  grep -q "The display went away" "$work/app$run.out" || fail "the lost display was not said"
  ! grep -q "did not close Quavermill's client" "$work/app$run.out" || fail "the close was given up"
  client 90 gone 20 || fail "ports left after the X server went away"

  # An X server that does not answer at start: waited for, and said so after 5 s; a quit
  # signal during the wait still ends the application cleanly.
  start_display
  kill -STOP "$xvfb_pid"
  start_app
  wait_line "Waiting for the display $DISPLAY to answer" 60
  quit_app TERM
  # Given up on after 30 s, said once, and the application runs without a window.
  start_app
  t0=$(date +%s)
  wait_line "does not answer" 90
  waited=$(($(date +%s) - t0))
  [ $waited -ge 29 ] || fail "the display was given up on after $waited s, want 30"
  [ "$(grep -c "Waiting for the display" "$work/app$run.out")" -eq 1 ] || fail "the wait was not said once"
  wait_line "No display: running without a window" 60
  kill -CONT "$xvfb_pid"
  client 90 wait-ports 60 || fail "ports without an answering display"
  quit_app TERM
  client 90 gone 60 || fail "ports left after the run without an answering display"
}

# Moves the driver list of the dialog $1 down by $2 entries (from JACK, 2 is ALSA).
pick_driver() {  # dialog steps
  local step
  pick_next "$1" 105 61
  for step in $(seq 2 "$2"); do xdotool key Down; done
}

