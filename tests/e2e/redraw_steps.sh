# The editor draws what changed at once, by real input (XTEST through xdotool) under a window
# manager: the program number and name after each way of changing the program (renamed in
# place, the < and > buttons, the program menu, a program change from the test's JACK
# client, Initialize Program, a program and a bank loaded), and the synth section, the
# learn switch and the record button after their clicks. Each time the changed part of the
# window, as the change left it, must look as it does once the whole editor has been drawn
# again (the options menu marks every control dirty when it opens). Sourced by run_e2e.sh
# for its redraw mode (the program changes) and its redraw_states mode (the clicks), each
# well within its time-out on a loaded machine, after menu_steps.sh, whose helpers it uses
# with those of gui_steps.sh and run_e2e.sh.

# The program number and name, the synth section's controls but its switch, the learn
# switch and the record button: canvas rectangles "left top right bottom".
display_rects=("80 116 128 148" "32 196 480 228")
synth_rects=("520 130 1760 250")
learn_rects=("386 112 478 146")
record_rects=("750 1204 818 1260")

# The window's geometries "WxH+X+Y" of canvas rectangles, one a line.
geometry() {  # "left top right bottom"...
  awk -v s="$scale" -v t="$top" 'BEGIN {
    for (i = 1; i < ARGC; i++) {
      split(ARGV[i], v, " ")
      printf "%dx%d+%d+%d\n", (v[3] - v[1]) * s, (v[4] - v[2]) * s, v[1] * s, t + v[2] * s
    }
  }' "$@"
}

# Sets crops to the convert arguments that cut the rectangles out of a screenshot.
crop_args() {  # rectangle...
  local g
  crops=()
  for g in $(geometry "$@"); do crops+=("(" -clone 0 -crop "$g" ")"); done
}

# One screenshot of the main window, the rectangles of crop_args cut out of it side by side
# into a file, in one process (each process counts on a loaded machine). With a picture to
# compare (which may be the same file), that picture is read first and the pixels that
# differ from it (more than 3 % in a channel) are printed.
shoot() {  # file [compared-picture]
  local out=$1 n
  if [ -z "${2:-}" ]; then
    timeout 60 convert -define x:silent=true "x:$main" "${crops[@]}" -delete 0 +repage +append "$out" ||
      fail "no screenshot of the main window"
    return
  fi
  n=$(timeout 60 convert -define x:silent=true "x:$main" "${crops[@]}" -delete 0 +repage +append "$2" \
    "(" -clone 0 -write "$out" +delete ")" -metric AE -fuzz 3% -compare -format '%[distortion]' info: 2>&1)
  n=${n%%.*}
  [[ "$n" =~ ^[0-9]+$ ]] || fail "no screenshot of the main window to compare with $2: $n"
  echo "$n"
}

# One screenshot of the main window, the rectangles cut out of it side by side into a file.
take() {  # file rectangle...
  local out=$1 crops
  shift
  crop_args "$@"
  shoot "$out"
}

# Pixels that differ between two pictures (more than 3 % in a channel).
differing() {  # a b [difference-image]
  local n
  n=$(compare -metric AE -fuzz 3% "$1" "$2" "${3:-null:}" 2>&1 >/dev/null)
  n=${n%%.*}
  [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot compare $1 with $2: $n"
  echo "$n"
}

# Takes the rectangles until two pictures in a row are alike; the last stays in the file.
settle() {  # file rectangle...
  local out=$1 crops
  shift
  crop_args "$@"
  shoot "$out"
  settle_taken "$out"
}

# The same, the picture already in the file (taken with crops) counting as the first: each
# new picture is compared with the one in the file, which it then replaces.
settle_taken() {  # file
  local out=$1 i=0
  while :; do
    sleep 0.2
    [ "$(shoot "$out" "$out")" = 0 ] && return 0
    [ $i -ge 150 ] && fail "the window did not settle within 30 s"
    i=$((i + 1))
  done
}

# After an action: waits until the rectangles differ from $work/before.png (taken before the
# action), then until they settle, into $work/after.png.
settle_changed() {  # what rectangle...
  local what=$1 i=0 crops
  shift
  crop_args "$@"
  while [ "$(shoot "$work/after.png" "$work/before.png")" -lt 10 ]; do
    [ $i -ge 100 ] && fail "$what: nothing changed on screen within 10 s"
    sleep 0.1
    i=$((i + 1))
  done
  settle_taken "$work/after.png"
}

# The rectangles as the change left them ($work/after.png) against the same once the whole
# editor has been drawn again: the options menu marks every control dirty; Escape closes it.
# The pictures stay in $shots, with the difference image on a mismatch.
same_as_full_redraw() {  # name rectangle...
  local name=$1 shown="$shots/redraw-$1.png" full="$shots/redraw-$1.full.png" n
  shift
  cp "$work/after.png" "$shown"
  menu_at 1 320 130 Escape
  settle "$full" "$@"
  n=$(differing "$full" "$shown" "$shots/redraw-$name.diff.png")
  [ "$n" -le 2 ] || fail "$name: the window shows what it showed before; $n pixels differ from a full redraw (see $shots/redraw-$name.diff.png)"
  rm -f "$shots/redraw-$name.diff.png"
}

# The program display after a change by real input: changed, as a full redraw draws it, and
# as it looked the last time it showed the same program (number and name).
expect_display() {  # name program
  settle_changed "$1" "${display_rects[@]}"
  same_as_full_redraw "$1" "${display_rects[@]}"
  local seen="$work/program-$2.png"
  if [ -f "$seen" ]; then
    [ "$(differing "$seen" "$work/after.png")" -le 2 ] || fail "$1: the display does not show program $2 as before"
  else
    cp "$work/after.png" "$seen"
  fi
  echo "$1: the display shows program $2"
}

# A click on a canvas point, then the check of the rectangles it changes.
click_expect() {  # name x y rectangle...
  local name=$1 x=$2 y=$3 px py
  shift 3
  take "$work/before.png" "$@"
  read -r px py <<<"$(point "$x" "$y")"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  settle_changed "$name" "$@"
  same_as_full_redraw "$name" "$@"
  echo "$name: drawn at once"
}

program_changes() {
  local px py before
  # Renamed in place: the name field, the new name typed, Return.
  read -r px py <<<"$(point 200 212)"
  focus "$main"
  take "$work/before.png" "${display_rects[@]}"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  settle_changed "the name field's entry" "${display_rects[@]}"
  xdotool key ctrl+a
  xdotool type --delay 20 "Alpha"
  take "$work/before.png" "${display_rects[@]}"
  xdotool key Return
  expect_display rename "00-Alpha"

  take "$work/before.png" "${display_rects[@]}"
  read -r px py <<<"$(point 152 130)"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  expect_display next "01-Init"
  take "$work/before.png" "${display_rects[@]}"
  read -r px py <<<"$(point 52 130)"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  expect_display previous "00-Alpha"

  # The program menu on the number: the first sub-menu's second item.
  take "$work/before.png" "${display_rects[@]}"
  menu_at 1 104 132 Down Right Down Return
  expect_display "program menu" "01-Init"

  take "$work/before.png" "${display_rects[@]}"
  menu_client 90 program 0 || fail "the program change was not sent"
  expect_display "MIDI program change" "00-Alpha"

  # Saved, initialised (confirmed with Return), loaded back; then the start-up bank.
  before=$(shown_windows)
  options_file 4 "$files/alpha.fxp"
  wait_file "$files/alpha.fxp" "the program was not saved"
  wait_shown "$before" 30 -eq
  take "$work/before.png" "${display_rects[@]}"
  options_item 2
  wait_shown "$before" 30 -gt
  focus "$(app_windows | grep -v -x "$main" | tail -n 1)"
  xdotool key Return
  wait_shown "$before" 30 -eq
  expect_display "Initialize Program" "00-Init"
  take "$work/before.png" "${display_rects[@]}"
  options_file 3 "$files/alpha.fxp"
  expect_display "Load Program" "00-Alpha"
  # The start-up bank from the same folder: the chooser's completion of a path in a large
  # folder (/tmp on a shared machine) took a minute.
  cp "$bank" "$files/startup.fxb"
  take "$work/before.png" "${display_rects[@]}"
  options_file 5 "$files/startup.fxb"
  expect_display "Load Bank" "00-Init"
}

state_changes() {
  # The start-up bank's program has the synth on: off dims its controls, on shows them plain.
  click_expect "synth off" 800 48 "${synth_rects[@]}"
  click_expect "synth on" 800 48 "${synth_rects[@]}"
  click_expect "learn on" 430 130 "${learn_rects[@]}"
  click_expect "learn off" 430 130 "${learn_rects[@]}"
  click_expect "record on" 784 1232 "${record_rects[@]}"
  click_expect "record off" 784 1232 "${record_rects[@]}"
}

redraw_test() {  # redraw|redraw_states
  start_managed_editor
  client 90 wait-ports 60 || fail "ports"
  if [ "$1" = redraw ]; then program_changes; else state_changes; fi
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  stop_window_manager
}
