# Damaged files in the running application, headless and then with a window driven by real
# input (XTEST through xdotool). Banks damaged by one byte (a program's flag, a state's
# version, the program count) are refused as the start-up bank and by Load Bank, each said
# once. Settings files that another editor saved (a byte-order mark, CRLF line ends) are read
# whole; those with lines that cannot be read (garbage, binary bytes, more than 256 KiB
# before the first section) give what can be read, in use and in the file, and before the
# first save replaces one its bytes are kept beside it, which is said once, on the terminal
# and in the window: a bare CR ends a line, a section written twice holds the keys of both,
# and text after a header, a key written twice with two values and a line of control bytes
# are damage. A damaged file without room for its copy is not saved, and the user is told
# why and which files to move away. Sourced by run_e2e.sh for its damage mode, with the
# helpers of gui_steps.sh and menu_steps.sh.

. "$QM_E2E_DIR/menu_steps.sh"

# A copy of the start-up bank ($bank, programs named "Init"... as the bank writer makes them)
# with one byte changed: at a program's flag, inside its state's version, or in the header.
damaged_bank() {  # out place value
  local at
  cp "$bank" "$1"
  case $2 in
    flag) at=$((168 + 4 + $(od -An -tu4 -j168 -N4 "$bank"))) ;;
    version) at=$((168 + 4 + $(od -An -tu4 -j168 -N4 "$bank") + 2)) ;;
    count) at=27 ;;
  esac
  printf "\\x$3" | dd of="$1" bs=1 seek="$at" conv=notrunc status=none || fail "cannot damage $1"
  cmp -s "$bank" "$1" && fail "$1 is not damaged at $2"
}

# Exactly one line of the application's terminal output ($work/app$run.err) holds the text.
said_once() {  # text what
  [ "$(grep -cF -- "$1" "$work/app$run.err")" -eq 1 ] ||
    fail "$2 was not said once on the terminal: $(tail -n 8 "$work/app$run.err")"
}

# The copy kept of a damaged settings file holds its bytes as they were.
expect_copy() {  # file original
  cmp -s "$2" "$1.damaged" || fail "$1.damaged does not hold the file as it was: $(ls -l "${1%/*}")"
}

# "Error" boxes over the main window, one after another: each pictured as $2-N and closed
# with Return; the next may come at once under the same title.
answer_errors() {  # count shot-name
  local n box i
  for n in $(seq "$1"); do
    box=$(window_of Error 30 "$main")
    focus "$box"
    import -silent -window "$box" "$shots/$2-$n.png"
    xdotool key Return
    i=0
    while app_windows | grep -qx "$box"; do
      [ $i -ge 600 ] && fail "the box $2-$n is still shown 30 s after Return"
      sleep 0.05
      i=$((i + 1))
    done
  done
}

# Load Bank (the 5th choosable item of the options menu: Paste is greyed) with the path typed
# into its chooser; the load fails, so an "Error" box follows the chooser.
load_bank_refused() {  # path
  local before chooser try i
  before=$(shown_windows)
  options_item 5
  wait_shown "$before" 30 -gt
  chooser=$(app_windows | grep -v -x "$main" | tail -n 1)
  focus "$chooser"
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 20 "$1"
  # The location's completion may take the first Return; the chooser takes the next.
  for try in 1 2 3; do
    xdotool key Return
    for ((i = 0; i < 200; i++)); do
      [ -n "$(app_windows --all --name '^Error$')" ] && return 0
      sleep 0.05
    done
  done
  fail "Load Bank of $1 said nothing"
}

# settings.ini as people and editors write it, one file a row: printf's format, the damage
# said ("" for a file read whole), and the [audio] buffer then in use and in the file. Each
# file names the JACK driver and the virtual MIDI ports.
midi_part='[midi]\nindev=virtual input\noutdev=virtual output\n'
settings_rows=(
  '[audio]\rdriver=1\rbuffer=256\r[midi]\rindev=virtual input\routdev=virtual output\r|'
  '[audio]\ndriver=1\n[midi]\nindev=virtual input\n[AUDIO]\nbuffer=256\n[Midi]\noutdev=virtual output\n|'
  "[audio] buffer=1024\ndriver=1\nbuffer=256\n$midi_part|1 line cannot be read (line 1)"
  "[audio]\ndriver=1\nbuffer=1024\nbuffer=256\n$midi_part|1 line cannot be read (line 3)"
  "[audio]\ndriver=1\nbuffer=256\n\001buffer=\0021024\n$midi_part|1 line cannot be read (line 4)"
)

# One row of settings_rows started headless: the buffer and the ports in use and in the
# file, and a file not read whole kept beside itself and told once.
settings_row() {  # row
  local format=${1%%|*} dropped=${1#*|}
  rm -f "$settings.damaged"
  # shellcheck disable=SC2059
  printf "$format" >"$settings"
  cp "$settings" "$work/original.ini"
  start_app
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "the MIDI ports of settings.ini: $(od -c "$work/original.ini" | head -n 5)"
  expect_ini audio driver 1
  expect_ini audio buffer 256
  expect_ini midi outdev "virtual output"
  if [ -z "$dropped" ]; then
    [ ! -e "$settings.damaged" ] || fail "settings.ini, read whole, was copied: $(od -c "$work/original.ini" | head -n 5)"
    ! grep -qi "settings file.*damaged" "$work/app$run.err" || fail "a damage was said of a file read whole: $(cat "$work/app$run.err")"
  else
    said_once "Error: The settings file \"$settings\" was damaged: $dropped. It has been saved with what could be read; the file as it was is kept as \"$settings.damaged\"." \
      "the save of settings.ini ($dropped)"
    expect_copy "$settings" "$work/original.ini"
  fi
  quit_app TERM
  client 90 gone 60 || fail "ports left"
}

# settings.ini with all nine names for its copy taken: not saved, and the message says why
# and which files to move away.
copies_taken() {
  local n
  for n in "" -2 -3 -4 -5 -6 -7 -8 -9; do echo "an earlier damage$n" >"$settings.damaged$n"; done
}
copies_refused_said() {
  said_once "Error: The settings could not be saved to \"$settings\": it was read only in part, and no copy of it as it is can be kept beside it: \"$settings.damaged\" and \"$settings.damaged-2\" to \"$settings.damaged-9\" all hold earlier damaged files. Move them away (or delete those no longer needed), and the next change saves it. They stay in use until Quavermill quits." \
    "the save refused for want of a copy"
  ! grep -q "File exists" "$work/app$run.err" || fail "'File exists' was said: $(cat "$work/app$run.err")"
  cmp -s "$settings" "$work/original.ini" || fail "settings.ini was replaced without a copy"
}
remove_copies() {
  rm -f "$settings".damaged*
}

damage_test() {
  start_jack
  local original="$work/original.ini" bank_flag="$work/flag.fxb" bank_version="$work/version.fxb"
  local bank_count="$work/count.fxb"
  damaged_bank "$bank_flag" flag 00
  damaged_bank "$bank_version" version 03
  damaged_bank "$bank_count" count 3f

  # 1. Headless: both settings files as a Windows editor saves them, settings.ini with a line
  #    of garbage and a line of binary bytes, the start-up bank's flag cleared.
  printf '\357\273\277[audio]\r\ndriver=1\r\nbuffer=512\r\nwhat is this\r\n\001\002\000\377\r\n[midi]\r\nindev=virtual input\r\noutdev=virtual output\r\n' >"$settings"
  cp "$settings" "$original"
  printf '\357\273\277[Startup Bank]\r\nFile=%s\r\n[MIDI Global]\r\nMIDI Thru=false\r\n[MIDI Control]\r\nCC20=2180\r\n' \
    "$bank_flag" >"$ini"
  cp "$ini" "$work/quavermill.before"
  start_app
  wait_line "Audio running on JACK" 60
  client 90 wait-ports 60 || fail "the MIDI ports settings.ini names"
  said_once "The startup bank \"$bank_flag\" cannot be loaded: it is damaged or cut short" \
    "the start-up bank with a flag cleared"
  said_once "sash: settings file $settings is damaged: 2 lines cannot be read (lines 4 and 5)." \
    "the damage read in settings.ini"
  said_once "Error: The settings file \"$settings\" was damaged: 2 lines cannot be read (lines 4 and 5). It has been saved with what could be read; the file as it was is kept as \"$settings.damaged\"." \
    "the save of the damaged settings.ini"
  expect_copy "$settings" "$original"
  expect_ini audio driver 1
  expect_ini audio buffer 512
  expect_ini midi indev "virtual input"
  expect_ini midi outdev "virtual output"
  cmp -s "$ini" "$work/quavermill.before" || fail "quavermill.ini was written at the start"
  [ ! -e "$ini.damaged" ] || fail "quavermill.ini, read whole, was copied"
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  echo "headless: the damaged bank refused, settings.ini kept beside itself and its values used"

  # Every key=value line of each row's file is in use and saved, or the file is kept beside
  # itself and the lines not kept are named.
  local row
  for row in "${settings_rows[@]}"; do settings_row "$row"; done
  echo "headless: settings files of ${#settings_rows[@]} kinds read whole or kept and told"

  # All nine names of the copy taken: the file stays as it was, and the user is told why.
  printf '[audio]\ndriver=1\nbuffer=512\nbuffer=256\n[midi]\nindev=virtual input\n' >"$settings"
  cp "$settings" "$work/original.ini"
  copies_taken
  start_app
  wait_line "Audio running on JACK" 60
  copies_refused_said
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  remove_copies
  echo "headless: a damaged settings.ini without room for its copy is left as it is, and the reason said"

  # 2. With a window: more than 256 KiB before settings.ini's first section, a line of
  #    garbage in quavermill.ini, the start-up bank's first state a version older.
  rm -f "$settings.damaged"
  # 15,420 lines of 17 bytes fill 256 KiB but for 4 bytes: the 15,421st is not read.
  { seq -f 'junk line %06g' 16000
    printf '[audio]\ndriver=1\n[midi]\nindev=virtual input\noutdev=virtual output\n'; } >"$settings"
  cp "$settings" "$original"
  printf '[Startup Bank]\nFile=%s\n[MIDI Global]\nMIDI Thru=false\njust words\n[MIDI Control]\nCC20=2180\n' \
    "$bank_version" >"$ini"
  cp "$ini" "$work/quavermill.before"
  start_display
  start_editor_window
  # The start-up bank, then settings.ini saved: two boxes, one after the other.
  answer_errors 2 start
  said_once "The startup bank \"$bank_version\" cannot be loaded: it is damaged or cut short" \
    "the start-up bank with an older state version"
  said_once "sash: settings file $settings is damaged: 15420 lines cannot be read (lines 1, 2, 3, 4, 5 and 15415 more); the rest of the file, 9926 bytes from line 15421 on, was not read: more than 256 KiB come before its first section." \
    "the damage read in settings.ini"
  said_once "Error: The settings file \"$settings\" was damaged: 15420 lines cannot be read" \
    "the save of settings.ini with too much before its first section"
  expect_copy "$settings" "$original"
  # Nothing after the 256 KiB was read: the defaults, which choose the server and no MIDI port.
  expect_ini audio driver 0
  expect_ini midi indev off

  # Load Bank with a bank of 63 programs: "Cannot load file!".
  load_bank_refused "$bank_count"
  answer_errors 1 load-bank

  # Unselect Startup Bank (the 9th) writes quavermill.ini: its bytes are kept first, and
  # that is said in a box.
  options_item 9
  answer_box "Unselect Startup Bank" unselect
  answer_errors 1 quavermill-ini
  grep -q '^File=' "$ini" && fail "the start-up bank was not unselected: $(cat "$ini")"
  grep -qx 'CC20=2180' "$ini" || fail "quavermill.ini lost its learned controller: $(cat "$ini")"
  expect_copy "$ini" "$work/quavermill.before"
  said_once "Error: The settings file \"$ini\" was damaged: 1 line cannot be read (line 5). It has been saved with what could be read; the file as it was is kept as \"$ini.damaged\"." \
    "the save of the damaged quavermill.ini"
  # Told once: no box comes again.
  [ -z "$(app_windows --all --name '^Error$')" ] ||
    fail "a damage was told again"
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  echo "with a window: the damaged banks refused and both settings files kept and told once"

  # 3. With a window: CR-only line ends, text after a header, a key written twice with two
  #    values (in a section written twice) and a line of control bytes in one settings.ini:
  #    the box names the lines not kept. Then the same file with all nine names of its copy
  #    taken: the box says why it is not saved and which files to move away.
  local damaged='[audio] sr=44100\rdriver=1\rbuffer=1024\r[midi]\rindev=virtual input\routdev=virtual output\r\033x=\001\r[AUDIO]\rbuffer=256\r'
  rm -f "$settings.damaged"
  # shellcheck disable=SC2059
  printf "$damaged" >"$settings"
  cp "$settings" "$work/original.ini"
  start_editor_window
  answer_errors 1 lines
  said_once "Error: The settings file \"$settings\" was damaged: 3 lines cannot be read (lines 1, 3 and 7). It has been saved with what could be read; the file as it was is kept as \"$settings.damaged\"." \
    "the save of settings.ini with lines not kept"
  expect_copy "$settings" "$work/original.ini"
  expect_ini audio buffer 256
  expect_ini midi outdev "virtual output"
  quit_app TERM
  client 90 gone 60 || fail "ports left"

  # shellcheck disable=SC2059
  printf "$damaged" >"$settings"
  cp "$settings" "$work/original.ini"
  remove_copies
  copies_taken
  start_editor_window
  answer_errors 1 copies
  copies_refused_said
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  remove_copies
  echo "with a window: the lines not kept named, and a save without room for the copy refused with its reason"
}
