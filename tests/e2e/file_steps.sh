# The options menu's file choosers in the running application under a window manager, driven
# by real input (XTEST through xdotool) only: Save Bank and Save Program onto a file that
# exists, named without its extension, ask whether to replace it (a modal question over the
# chooser, naming the file written); Cancel there leaves the file as it was and the chooser
# open, Replace writes it. A bank whose name is not UTF-8 is listed under the bank filter
# and loads (its notes are heard). "Default Path for Program Files...", whose save chooser
# only points at a folder, takes a file that exists there without a question and leaves it
# as it was. Each chooser's window is titled with its command.
# Names that are not UTF-8, as older tools write them, are shown whole: a start-up bank
# whose file and program names are Latin-1 shows its names on the panel, in the program menu,
# in Save Program's chooser (which saves under the name) and in the start-up bank question
# exactly as the same names written in UTF-8; saved again, the names keep their bytes.
# Sourced by run_e2e.sh for its files and files_names modes, with the helpers of
# gui_steps.sh, menu_steps.sh and redraw_steps.sh.

. "$QM_E2E_DIR/menu_steps.sh"
. "$QM_E2E_DIR/redraw_steps.sh"

# The window's X property, as xprop prints it.
window_prop() { xprop -id "$1" "$2" 2>/dev/null; }

# The shown windows of the application, one id a line, sorted.
window_ids() { app_windows | sort; }

# Waits for a window of the application that is not among the ids $1, titled $2; prints its id.
new_window() {  # before-ids title timeout-seconds
  local i=0 id=""
  while [ -z "$id" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended while waiting for '$2'"
    [ $i -ge $(($3 * 20)) ] && fail "no new window '$2' within $3 s (shown: $(for w in $(window_ids); do
      xdotool getwindowname "$w"
    done | tr '\n' ','))"
    id=$(comm -13 <(echo "$1") <(window_ids) | head -n 1)
    [ -n "$id" ] || { sleep 0.05; i=$((i + 1)); }
  done
  local name
  name=$(xdotool getwindowname "$id")
  [ "$name" = "$2" ] || fail "the new window is titled '$name', want '$2'"
  echo "$id"
}

# The first window of the application that is not among the ids $1 and is titled $2, if any.
new_titled() {  # before-ids title
  local w
  for w in $(comm -13 <(echo "$1") <(window_ids)); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && echo "$w" && return 0
  done
  return 0
}

# Whether window $1 is gone within $2 seconds.
saw_closed() {  # id timeout-seconds
  local i=0
  while window_ids | grep -qx "$1"; do
    [ $i -ge $(($2 * 20)) ] && return 1
    sleep 0.05
    i=$((i + 1))
  done
}

# Waits until window $1 is no longer shown.
window_closed() {  # id what timeout-seconds
  saw_closed "$1" "$3" || fail "$2 is still shown after $3 s"
}

# Opens the options menu's item n items down and waits for its file chooser, titled $2;
# sets chooser.
open_chooser() {  # items title
  local before
  before=$(window_ids)
  options_item "$1"
  chooser=$(new_window "$before" "$2" 30)
  focus "$chooser"
}

# Opens the chooser as open_chooser does, then the first row of its list; again while the
# chooser stays (the folder loads after the chooser shows, and keys before that are lost).
open_first_row() {  # items title folder
  open_chooser "$1" "$2"
  local try
  for try in 1 2 3 4 5; do
    focus "$chooser"
    xdotool key Home Return
    saw_closed "$chooser" 5 && return 0
  done
  fail "the $2 chooser did not open the first file in $3: $(ls "$3" | od -c | head -n 3)"
}

# In the save chooser: the path typed into its name, then Return; waits for the question
# about replacing the file, titled as the chooser and modal over it; sets question.
ask_to_save() {  # path title
  local before
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 20 "$1"
  before=$(window_ids)
  # The name's completion may take the first Return (it completes "tune" to the "tune.fxp"
  # that exists, when the chooser has listed the folder by then); the chooser takes the next.
  local try i
  question=""
  for try in 1 2 3; do
    xdotool key Return
    for ((i = 0; i < 200; i++)); do
      question=$(new_titled "$before" "$2")
      [ -n "$question" ] && break 2
      sleep 0.05
    done
  done
  # None: fails at once, naming the windows shown.
  [ -n "$question" ] || new_window "$before" "$2" 0 >/dev/null
  window_prop "$question" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$chooser")" ||
    fail "the question is not over the chooser: $(window_prop "$question" WM_TRANSIENT_FOR)"
  window_prop "$question" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the question is not modal"
}

# Saves over a file that holds junk, typed without its extension: Cancel (by its mnemonic)
# keeps the file and the chooser, then Return there asks again and Replace writes it.
save_over() {  # items title typed-path written-path [golden]
  printf 'not a file of ours' >"$4"
  open_chooser "$1" "$2"
  ask_to_save "$3" "$2"
  [ -z "${5:-}" ] || check_shot "$question" "$5"
  focus "$question"
  xdotool key alt+c
  window_closed "$question" "the question after Cancel" 30
  # The file is written only once the chooser has ended, and it still runs.
  window_ids | grep -qx "$chooser" || fail "the chooser closed with the question's Cancel"
  [ "$(cat "$4")" = "not a file of ours" ] || fail "$4 was written after Cancel"
  [ ! -e "$3" ] || fail "a file without the extension was written: $3"
  echo "$2: Cancel kept $(basename "$4") and the chooser"
  focus "$chooser"
  local before
  before=$(window_ids)
  xdotool key Return
  question=$(new_window "$before" "$2" 30)
  focus "$question"
  xdotool key alt+r
  window_closed "$chooser" "the $2 chooser after Replace" 30
  local i=0
  until [ "$(head -c 4 "$4" 2>/dev/null)" = CcnK ]; do
    [ $i -ge 600 ] && fail "$4 was not replaced: $(head -c 40 "$4" | od -c | head -n 2)"
    sleep 0.05
    i=$((i + 1))
  done
  [ ! -e "$3" ] || fail "a file without the extension was written: $3"
  echo "$2: Replace wrote $(basename "$4")"
}

# "Default Path for Program Files..." (Select Startup Bank, then Load and Unselect Startup
# Bank, which the start-up bank enables) with a file that exists chosen: the chooser closes
# with no question about replacing it, the file stays as it was, and its folder is the
# program folder in the settings file.
choose_program_folder() {  # existing-file
  local title="Default Path for Program Files" kept before try question
  kept=$(md5sum <"$1")
  open_chooser 10 "$title"
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 20 "$1"
  before=$(window_ids)
  # The name's completion may take a Return; the chooser takes the next.
  for try in 1 2 3; do
    xdotool key Return
    saw_closed "$chooser" 5 && break
    question=$(new_titled "$before" "$title")
    [ -z "$question" ] || fail "$title asked about replacing $(basename "$1"): $(xdotool getwindowname "$question")"
    [ $try = 3 ] && fail "the $title chooser did not take $1"
  done
  question=$(new_titled "$before" "$title")
  [ -z "$question" ] || fail "$title asked about replacing $(basename "$1")"
  local i=0 folder
  folder=$(dirname "$1")
  until grep -qx "Path to Program Files=$folder" "$ini" 2>/dev/null; do
    [ $i -ge 600 ] && fail "the program folder is not $folder: $(grep 'Path to Program' "$ini")"
    sleep 0.05
    i=$((i + 1))
  done
  [ "$(md5sum <"$1")" = "$kept" ] || fail "$1 was written"
  echo "$title: $(basename "$1") chosen without a question, $folder is the program folder"
}

# The start-up bank as an older tool writes it, in the home folder (where Select Startup
# Bank starts): its file named, and its programs 0 and 2 named, in Latin-1 bytes; programs 1
# and 3 have the same names in UTF-8.
latin1_name=$(printf 'Caf\351 Nights!')
odd_start="$HOME/$(printf 'b\377\376-start.fxb')"
utf8_start="$HOME/$(printf 'b\303\277\303\276-start.fxb')"
latin1_startup_bank() {
  "$QM_MAKE_BANK" --name 0 "$latin1_name" --name 1 "$(printf 'Caf\303\251 Nights!')" \
    --name 2 "$(printf '\377\376Lead')" --name 3 "$(printf '\303\277\303\276Lead')" "$odd_start" \
    >"$work/make_bank.log" 2>&1 || fail "cannot write the start-up bank: $(cat "$work/make_bank.log")"
  LC_ALL=C sed -i "s|^File=.*|File=$odd_start|" "$ini"
}

# The program name's area on the panel once it has settled, into $shots/name-$1.png.
name_shot() {  # program
  settle "$shots/name-$1.png" "${display_rects[1]}"
}

# The panel's name of each program, stepped through with the > button: the Latin-1 name
# draws the pixels of the same name in UTF-8, and so does the name that starts with ff fe.
names_on_the_panel() {
  local p px py n
  read -r px py <<<"$(point 152 130)"
  name_shot 0
  for p in 1 2 3; do
    take "$work/before.png" "${display_rects[0]}"
    xdotool mousemove --window "$main" "$px" "$py" click 1
    settle_changed "the program number after > to program $p" "${display_rects[0]}"
    name_shot $p
  done
  for p in 0 2; do
    n=$(differing "$shots/name-$p.png" "$shots/name-$((p + 1)).png" "$shots/name-$p.diff.png")
    [ "$n" -le 2 ] || fail "program $p's name is drawn unlike the same name in UTF-8: $n pixels differ (see $shots/name-$p.diff.png)"
    rm -f "$shots/name-$p.diff.png"
  done
  n=$(differing "$shots/name-0.png" "$shots/name-2.png")
  [ "$n" -gt 20 ] || fail "programs 0 and 2 show the same name"
  echo "the panel shows the Latin-1 names as their UTF-8 forms"
}

# The program menu's first sub-menu lists the names whole (golden program_menu); its first
# item chooses program 0 again.
names_in_the_menu() {
  local px py before menu sub i=0
  read -r px py <<<"$(point 104 132)"
  focus "$main"
  before=$(window_ids)
  xdotool mousemove --window "$main" "$px" "$py" click 1
  # A menu's window has the program's name.
  menu=$(new_window "$before" quavermill 30)
  before=$(window_ids)
  xdotool key Down Right
  sub=$(new_window "$before" quavermill 30)
  # Shown once it has its items drawn: two pictures alike.
  wait_drawn "$sub"
  check_shot "$sub" program_menu
  xdotool key Return
  window_closed "$sub" "the program sub-menu" 30
  window_closed "$menu" "the program menu" 30
  until take "$work/after.png" "${display_rects[1]}" && [ "$(differing "$shots/name-0.png" "$work/after.png")" -le 2 ]; do
    [ $i -ge 100 ] && fail "the program menu's first item did not show program 0's name within 10 s"
    sleep 0.1
    i=$((i + 1))
  done
  echo "the program menu lists the names whole"
}

# Save Program offers the shown name, which is UTF-8: Return saves at once (no "Invalid file
# name", Save enabled) under that name, and the program file keeps the name's own bytes.
name_saved_as_shown() {
  local before saved
  saved="$HOME/$(printf 'Caf\303\251 Nights!').fxp"
  before=$(window_ids)
  options_item 4
  chooser=$(new_window "$before" "Save Program" 30)
  focus "$chooser"
  import -silent -window "$chooser" "$shots/save_program_name.png"
  xdotool key Return
  window_closed "$chooser" "the Save Program chooser after Return (its Save greyed?)" 30
  wait_file "$saved" "no program file '$(basename "$saved")': $(ls "$HOME")"
  LC_ALL=C grep -qaF "$latin1_name" "$saved" || fail "the saved program's name lost its bytes: $(head -c 48 "$saved" | od -c | tail -n 2)"
  echo "Save Program saved $(basename "$saved") with the name's own bytes"
}

# The start-up bank question (Load Startup Bank), pictured into $1 and answered No.
startup_question() {  # picture
  local before box
  before=$(window_ids)
  options_item 8
  box=$(new_window "$before" "Load Startup Bank" 30)
  focus "$box"
  wait_drawn "$box"
  import -silent -window "$box" "$1"
  xdotool key Escape
  window_closed "$box" "the start-up bank question" 30
}

# The start-up bank chosen again under its UTF-8 name (the only bank in the home folder):
# its question looks as it did for the Latin-1 file name.
startup_question_as_utf8() {
  mv "$odd_start" "$utf8_start"
  open_first_row 7 "Select Startup Bank" "$HOME"
  local i=0
  until LC_ALL=C grep -qxF "File=$utf8_start" "$ini"; do
    [ $i -ge 600 ] && fail "the start-up bank was not selected: $(LC_ALL=C grep '^File=' "$ini" | od -c | head -n 3)"
    sleep 0.05
    i=$((i + 1))
  done
  startup_question "$shots/startup_question_utf8.png"
  local n
  n=$(differing "$shots/startup_question.png" "$shots/startup_question_utf8.png" "$shots/startup_question.diff.png")
  [ "$n" -le 2 ] || fail "the start-up bank question shows the Latin-1 file name unlike its UTF-8 form: $n pixels differ (see $shots/startup_question.diff.png)"
  rm -f "$shots/startup_question.diff.png"
  echo "the start-up bank question shows the Latin-1 file name whole"
}

# The choosers' questions, titles and the bank named in bytes that are not UTF-8 (files), and
# the names in Latin-1 (files_names), each a mode of its own, well within its time-out on a
# loaded machine.
files_test() {  # files|files_names
  start_display
  start_window_manager
  start_jack
  jack_settings
  local raw="$work/raw"
  mkdir -p "$files" "$raw"
  latin1_startup_bank
  start_with_window
  local size
  size=$(window_size)
  top=$((${size#*x} - 670))
  client 90 wait-ports 60 || fail "ports"
  expect_notes 69 "the startup bank"
  if [ "$1" = files_names ]; then names_shown_whole; else choosers_asked "$raw"; fi
  # Neither GTK nor Pango was handed text that is not UTF-8.
  ! grep -aiE "invalid utf-8|utf8_validate" "$work"/app*.err || fail "text that is not UTF-8 reached the desktop (above)"
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  stop_window_manager
}

# The Latin-1 names on the panel, in the program menu, in Save Program's chooser and in the
# start-up bank question.
names_shown_whole() {
  names_on_the_panel
  names_in_the_menu
  expect_notes 69 "program 0 again"
  name_saved_as_shown
  startup_question "$shots/startup_question.png"
  startup_question_as_utf8
}

# Saves that replace a file, the bank that is not UTF-8 loaded, the program folder and the
# choosers' titles.
choosers_asked() {  # folder-for-names-not-utf8
  local raw=$1
  # Save Bank (Copy, Init, Load Program, Save Program, Load Bank, Save Bank: Paste is greyed)
  # onto song.fxb, typed as song; the question's picture shows its words.
  save_over 6 "Save Bank" "$files/song" "$files/song.fxb" replace_question
  LC_ALL=C grep -qaF "$latin1_name" "$files/song.fxb" || fail "the saved bank's names lost their bytes"

  # A second state (Init Program, confirmed with Return), then the saved one copied under a
  # name that is not UTF-8.
  local before
  before=$(window_ids)
  options_item 2
  focus "$(new_window "$before" "Initialize Program" 30)"
  xdotool key Return
  expect_notes 60 "after Init Program"
  local odd
  odd="$raw/$(printf 'b\377\376-song.fxb')"
  cp "$files/song.fxb" "$odd"
  # And a file that the bank filter hides, which would be the first row.
  printf 'notes' >"$raw/a-notes.txt"

  # Save Program onto tune.fxp, typed as tune, in the folder of the odd bank: the next
  # chooser opens there.
  save_over 4 "Save Program" "$raw/tune" "$raw/tune.fxp"

  # Load Bank lists the odd bank, the folder's only one, first, and loads it: the first state
  # plays.
  open_first_row 5 "Load Bank" "$raw"
  expect_notes 69 "after loading the bank named $(printf '%q' "$(basename "$odd")")"

  # The folder of the bank saved first becomes the program folder, picked by that bank.
  choose_program_folder "$files/song.fxb"

  # The other choosers' titles: Load Program, closed with Escape (Select Startup Bank's is
  # the files_names mode's).
  open_chooser 3 "Load Program"
  xdotool key Escape
  window_closed "$chooser" "the Load Program chooser" 30
}
