# The options menu's file choosers in the running application under a window manager, driven
# by real input (XTEST through xdotool) only: Save Bank and Save Program onto a file that
# exists, named without its extension, ask whether to replace it (a modal question over the
# chooser, naming the file written); Cancel there leaves the file as it was and the chooser
# open, Replace writes it. A bank whose name is not UTF-8 is listed under the bank filter
# and loads (its notes are heard). "Default Path for Program Files...", whose save chooser
# only points at a folder, takes a file that exists there without a question and leaves it
# as it was. Each chooser's window is titled with its command. Sourced by run_e2e.sh for its
# files mode, with the helpers of gui_steps.sh and menu_steps.sh.

. "$QM_E2E_DIR/menu_steps.sh"

# The window's X property, as xprop prints it.
window_prop() { xprop -id "$1" "$2" 2>/dev/null; }

# The shown windows of the application, one id a line, sorted.
window_ids() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort; }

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

files_test() {
  start_display
  start_window_manager
  start_jack
  jack_settings
  local raw="$work/raw"
  mkdir -p "$files" "$raw"
  start_with_window
  local size
  size=$(window_size)
  top=$((${size#*x} - 670))
  client 90 wait-ports 60 || fail "ports"
  expect_notes 69 "the startup bank"

  # Save Bank (Copy, Init, Load Program, Save Program, Load Bank, Save Bank: Paste is greyed)
  # onto song.fxb, typed as song; the question's picture shows its words.
  save_over 6 "Save Bank" "$files/song" "$files/song.fxb" replace_question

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
  open_chooser 5 "Load Bank"
  # The list's first row, opened; again while the chooser stays (the folder loads after the
  # chooser shows, and keys before that are lost).
  local try
  for try in 1 2 3 4 5; do
    focus "$chooser"
    xdotool key Home Return
    saw_closed "$chooser" 5 && break
    [ $try = 5 ] && fail "the Load Bank chooser did not open the bank in: $(ls "$raw" | od -c | head -n 3)"
  done
  expect_notes 69 "after loading the bank named $(printf '%q' "$(basename "$odd")")"

  # The folder of the bank saved first becomes the program folder, picked by that bank.
  choose_program_folder "$files/song.fxb"

  # The other choosers' titles: Load Program and Select Startup Bank, closed with Escape.
  for item in "3 Load Program" "7 Select Startup Bank"; do
    open_chooser "${item%% *}" "${item#* }"
    xdotool key Escape
    window_closed "$chooser" "the ${item#* } chooser" 30
  done
  quit_app TERM
  client 90 gone 60 || fail "ports left"
  stop_window_manager
}
