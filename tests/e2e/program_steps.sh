# Programs stay whole while MIDI program changes arrive, by real input (XTEST through
# xdotool) under a window manager, with program changes from the test's JACK client
# (program_client.py), on a start-up bank whose programs each show which one they are: a
# name typed for program 0 goes to program 0 though a program change to 5 came half-way;
# a program change while the sequence plays sounds the new program's steps at once, its
# skips and bank switches included; and while program changes come every period, Save
# Program, Copy and Paste Program and a step tool each leave whole programs, in the files
# saved and in the bank. Sourced by run_e2e.sh for its programs mode, after menu_steps.sh,
# whose helpers it uses with those of gui_steps.sh and run_e2e.sh.

PROGRAM_CLIENT="$QM_E2E_DIR/program_client.py"

programs() { MENU_CLIENT="$PROGRAM_CLIENT" menu_client "$@"; }

# Program 0's name field: "Bass" typed, a program change to 5 from JACK, "Line", Return.
name_while_program_changes() {
  open_name_field
  xdotool type --delay 20 "Bass"
  programs 90 send 5 || fail "the program change was not sent"
  xdotool type --delay 20 "Line"
  xdotool key Return
  # Save Bank (Copy, Init, Load Program, Save Program, Load Bank, Save Bank: Paste is greyed).
  options_file 6 "$files/names.fxb"
  wait_file "$files/names.fxb" "the bank was not saved"
  programs 30 names "$files/names.fxb" 0=BassLine 5=P5 || fail "the name typed for program 0"
}

# Program changes every period from a client of their own while the options menu saves the
# program, copies and pastes it, and the Pitch row's menu transposes the shown bank.
work_while_program_changes() {
  local flood_pid i=0
  "$PY" "$PROGRAM_CLIENT" flood "$work/flood" 120 &
  flood_pid=$!
  until [ -e "$work/flood.started" ]; do
    [ $i -ge 600 ] && fail "the program changes did not start"
    sleep 0.05
    i=$((i + 1))
  done
  options_file 4 "$files/first.fxp"
  wait_file "$files/first.fxp" "the program was not saved"
  options_item 1
  # Paste Program (enabled now) asks first; its default answer pastes.
  options_item 2
  answer_box "Paste Program" programs-paste
  # "Transpose +1" is the Pitch menu's 14th choosable item.
  menu_at 1 110 504 $(printf 'Down %.0s' $(seq 14)) Return
  # Save Program is the fifth item now that Paste is enabled.
  options_file 5 "$files/second.fxp"
  wait_file "$files/second.fxp" "the program was not saved"
  touch "$work/flood.stop"
  wait "$flood_pid" || fail "the program changes"
  options_file 7 "$files/whole.fxb"
  wait_file "$files/whole.fxb" "the bank was not saved"
  programs 30 check "$files/first.fxp" "$files/second.fxp" "$files/whole.fxb" || fail "programs not whole"
}

programs_test() {
  "$PY" "$PROGRAM_CLIENT" bank "$bank" || fail "cannot mark the start-up bank's programs"
  start_managed_editor
  client 90 wait-ports 60 || fail "ports"
  name_while_program_changes
  programs 240 play || fail "the program change while the sequence plays"
  work_while_program_changes
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  stop_window_manager
}
