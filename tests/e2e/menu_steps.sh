# The editor's menus in the running application, driven by real input (XTEST through
# xdotool) only: a step tool menu changes its row (heard in the notes the sequence plays), the
# options menu saves the bank through the file chooser and loads it back, a program renamed
# in place is saved under its new name, MIDI learn binds a controller of the test's JACK
# client to a knob, the background's size menu and the corner handle resize the window, the
# saved size is kept after a restart, and Help > About shows the editor's box. With the
# settings folder read-only, saving the size or the configuration says so in a box. A start
# with a damaged start-up bank says so in one box, and the options menu unselects it. Sourced
# by run_e2e.sh for its menus mode, whose helpers it uses, with those of gui_steps.sh.

. "$QM_E2E_DIR/gui_steps.sh"

MENU_CLIENT="$QM_E2E_DIR/menu_client.py"

# A failure keeps a picture of the whole screen beside the screenshots.
eval "base_$(declare -f fail)"
fail() {
  [ -n "${DISPLAY:-}" ] && import -window root "$shots/failure-$mode.png" 2>/dev/null
  base_fail "$@"
}
ini="$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini"
files="$work/files"
main=""
top=0      # the editor's top in the window: the menu bar's height
scale=0.5  # the editor's draw scale

menu_client() {  # timeout-seconds args...
  local limit=$1
  shift
  timeout "$limit" "$PY" "$MENU_CLIENT" "$@" &
  client_pid=$!
  wait "$client_pid"
  local rc=$?
  client_pid=""
  return $rc
}

# The notes the sequence plays now: started and stopped by the learned controller.
expect_notes() {  # notes what
  local out
  out=$(menu_client 240 notes 1.5) || fail "no sequence $2: $out"
  [ "$out" = "notes: $1" ] || fail "$2: $out, want notes: $1"
  echo "$2: $out"
}

# The window's point of an editor position in canvas units (1768 x 1340).
point() {  # x y
  awk -v x="$1" -v y="$2" -v s="$scale" -v t="$top" 'BEGIN {printf "%d %d", x * s, t + y * s}'
}

# Keeps the picture of a region of the main window ("WxH+X+Y") under a name.
keep_region() {  # name geometry
  eval "region_$1=\$2"
  import -window "$main" -crop "$2" "$work/$1-before.png"
}

# Waits until at least 20 pixels of a kept region differ from its kept picture; sets changed.
wait_region_changed() {  # name what-failed
  local i=0 geometry
  eval "geometry=\$region_$1"
  changed=0
  while [ "$changed" -lt 20 ]; do
    [ $i -ge 100 ] && fail "$2 ($changed pixels changed)"
    sleep 0.1
    i=$((i + 1))
    import -window "$main" -crop "$geometry" "$work/$1-after.png"
    changed=$(compare -metric AE "$work/$1-before.png" "$work/$1-after.png" null: 2>&1)
    changed=${changed%%.*}
    [[ "$changed" =~ ^[0-9]+$ ]] || fail "cannot compare the pictures of $1: $changed"
  done
}

# A press at an editor position that opens a pop-up menu; then the keys that choose in it.
# Waits until the menu's windows are gone: what the choice opens (a file chooser, a box) may
# show at once.
menu_at() {  # button x y keys...
  local button=$1 before ids i=0
  read -r px py <<<"$(point "$2" "$3")"
  shift 3
  focus "$main"
  before=$(shown_windows)
  ids=$(app_windows | sort)
  xdotool mousemove --window "$main" "$px" "$py" click "$button"
  wait_shown "$before" 30 -gt
  ids=$(comm -13 <(echo "$ids") <(app_windows | sort))
  xdotool key "$@"
  while [ -n "$(comm -12 <(echo "$ids") <(app_windows | sort))" ]; do
    [ $i -ge 600 ] && fail "the menu is still shown 30 s after $*"
    sleep 0.05
    i=$((i + 1))
  done
}

# A click on the program's name opens its text field; its text is selected.
open_name_field() {
  local px py
  read -r px py <<<"$(point 200 212)"
  focus "$main"
  keep_region name "40x16+$px+$((py - 8))"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  wait_region_changed name "the name field's entry did not open"
  xdotool key ctrl+a
}

# The options button's menu, n items down (disabled items and separators are passed over).
options_item() { menu_at 1 320 130 $(printf 'Down %.0s' $(seq "$1")) Return; }

# The file chooser the last command opened: the path typed into its location, then Return.
choose_file() {  # path
  local before=$1 path=$2 chooser
  chooser=$(app_windows | grep -v -x "$main" | tail -n 1)
  [ -n "$chooser" ] || fail "no file chooser"
  focus "$chooser"
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 20 "$path"
  # The location's completion may take the first Return; the chooser takes the next.
  local try
  for try in 1 2 3; do
    xdotool key Return
    shown_within "$before" 10 && return 0
    import -window root "$shots/chooser-$try.png"
  done
  fail "the file chooser did not take $path"
}

# Whether the application is back to $1 shown windows within $2 seconds.
shown_within() {  # count timeout-seconds
  local i=0
  while [ "$(shown_windows)" -ne "$1" ]; do
    [ $i -ge $(($2 * 20)) ] && return 1
    sleep 0.05
    i=$((i + 1))
  done
}

# Options menu item, then a file chooser answered with path.
options_file() {  # items path
  local before
  before=$(shown_windows)
  options_item "$1"
  wait_shown "$before" 30 -gt
  choose_file "$before" "$2"
}

# The application writes a chosen file after its chooser has gone: wait for it.
wait_file() {  # path what
  local i=0
  until [ -s "$1" ]; do
    [ $i -ge 600 ] && fail "$2: $(ls "$files"); elsewhere: $(find "$work" -name '*.fx[bp]' 2>/dev/null | head)"
    sleep 0.05
    i=$((i + 1))
  done
}

window_size() { xwininfo -id "$main" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

wait_size() {  # size timeout-seconds
  local i=0
  while [ "$(window_size)" != "$1" ]; do
    [ $i -ge $(($2 * 20)) ] && fail "the window is $(window_size), want $1"
    sleep 0.05
    i=$((i + 1))
  done
}

# Makes the instrument's settings folder read-only: a read-only bind mount over it, in the
# mount namespace of the test's own (tests/common/private_shm.sh). False, with nothing
# mounted, where the test shares the machine's namespace or cannot mount.
settings_read_only() {
  local dir=${ini%/*}
  [ "$(readlink /proc/self/ns/mnt)" != "$(readlink /proc/1/ns/mnt)" ] || return 1
  mount --bind "$dir" "$dir" 2>/dev/null || return 1
  mount -o remount,bind,ro "$dir" 2>/dev/null && return 0
  umount "$dir"
  return 1
}
settings_writable() { umount "${ini%/*}" || fail "cannot take the read-only mount off the settings folder"; }

# The box the last command opened, titled $1: its picture kept as $2, closed with Return
# (its default button).
answer_box() {  # title shot-name
  local box
  box=$(window_of "$1" 30 "$main")
  focus "$box"
  import -silent -window "$box" "$shots/$2.png"
  xdotool key Return
  window_gone "$1" 30
}

# Starts the application with its main window drawn and focused, at the editor's default
# size, and notes the editor's place in the window (below the menu bar).
start_editor_window() {
  start_with_window
  local size
  size=$(window_size)
  top=$((${size#*x} - 670))
  [ "${size%x*}" = 884 ] || fail "the window is $size, want the editor 884 wide"
}

# A display with a window manager, the JACK server and the settings files, then the editor's
# window at its default size: where the tests of menus, redraws and quits start.
start_managed_editor() {
  start_display
  start_window_manager
  start_jack
  jack_settings
  mkdir -p "$files"
  start_editor_window
}

menu_test() {
  start_display
  start_jack
  jack_settings
  mkdir -p "$files"
  start_editor_window
  client 90 wait-ports 60 || fail "ports"
  expect_notes 69 "the startup bank"

  # The Pitch row's tool menu: "Transpose +1" is the 14th choosable item.
  menu_at 1 110 504 $(printf 'Down %.0s' $(seq 14)) Return
  expect_notes 70 "after Transpose +1"

  # Save Bank (Copy, Init, Load Program, Save Program, Load Bank, Save Bank: Paste is
  # greyed), then Pitch "Set to 0", then Load Bank brings the saved steps back.
  options_file 6 "$files/e2e.fxb"
  wait_file "$files/e2e.fxb" "the bank was not saved"
  menu_at 1 110 504 Down Return
  expect_notes 60 "after Set to 0"
  options_file 5 "$files/e2e.fxb"
  expect_notes 70 "after Load Bank"

  # The program renamed in the name field, then Save Program proposes the new name in the
  # folder of the last file.
  open_name_field
  xdotool type --delay 20 "E2E Tune"
  xdotool key Return
  local before
  before=$(shown_windows)
  options_item 4
  wait_shown "$before" 30 -gt
  xdotool key Return
  wait_shown "$before" 30 -eq
  wait_file "$files/E2E Tune.fxp" "no program file 'E2E Tune.fxp'"

  # MIDI learn: the learn switch, a turn of the cutoff knob, then controller 21 from the
  # test's client; the binding is written at once.
  read -r px py <<<"$(point 430 130)"
  xdotool mousemove --window "$main" "$px" "$py" click 1
  read -r px py <<<"$(point 928 160)"
  xdotool mousemove --window "$main" "$px" "$py" mousedown 1 mousemove_relative 0 -20 mouseup 1
  menu_client 90 cc 21 100 || fail "controller 21 not sent"
  local i=0
  until grep -q '^CC21=7$' "$ini"; do
    [ $i -ge 600 ] && fail "controller 21 not learned onto the cutoff knob: $(grep '^CC' "$ini")"
    sleep 0.05
    i=$((i + 1))
  done
  echo "controller 21 learned onto the cutoff knob"
  # The controller now turns the knob: its picture changes.
  read -r px py <<<"$(point 896 128)"
  keep_region knob "32x32+$px+$py"
  menu_client 90 cc 21 0 || fail "controller 21 not sent"
  wait_region_changed knob "controller 21 did not turn the cutoff knob"
  echo "controller 21 turns the cutoff knob ($changed pixels changed)"

  # The size menu on an empty place of the background: "Set Windows Size to 75%".
  menu_at 3 1300 60 Down Down Return
  scale=0.375
  wait_size "663x$((top + 502))" 30
  # The corner handle dragged outwards.
  read -r cw ch <<<"$(window_size | tr x ' ')"
  xdotool mousemove --window "$main" $((cw - 3)) $((ch - 3))
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  for i in 1 2 3 4; do
    xdotool mousemove_relative 30 22
    sleep 0.2
  done
  xdotool mouseup 1
  # The window follows the editor's new size when the window system has placed it.
  local dragged i=0
  dragged=$(window_size)
  until [ "${dragged%x*}" -gt 663 ] 2>/dev/null; do
    [ $i -ge 200 ] && fail "the corner handle did not enlarge the window: $dragged"
    sleep 0.05
    i=$((i + 1))
    dragged=$(window_size)
  done
  sleep 0.5
  scale=$(awk -v w="${dragged%x*}" 'BEGIN {print w / 1768}')
  # Saved through the size menu's last item, confirmed by a box closed with Return.
  before=$(shown_windows)
  menu_at 3 1300 60 $(printf 'Down %.0s' $(seq 7)) Return
  wait_shown "$before" 30 -gt
  xdotool key Return
  wait_shown "$before" 30 -eq
  grep -q '^Scale=' "$ini" || fail "no scale in the settings"

  # The settings folder read-only: saving the size (the size menu) and the configuration
  # (the options menu's 13th choosable item, after Yes) each end in an error box, never the
  # confirmation, and the file stays as it was.
  if settings_read_only; then
    local kept
    kept=$(cat "$ini")
    menu_at 3 1300 60 $(printf 'Down %.0s' $(seq 7)) Return
    answer_box Error read-only-size
    options_item 13
    answer_box "Save Configuration" read-only-confirm
    answer_box Error read-only-configuration
    [ "$(cat "$ini")" = "$kept" ] || fail "the settings file changed in a read-only folder"
    settings_writable
    echo "saves into the read-only settings folder said they failed"
  else
    echo "no mount namespace of the test's own: the read-only settings folder is not tried"
  fi

  # Help > About with the editor open: the editor's box.
  focus "$main"
  before=$(shown_windows)
  xdotool mousemove --window "$main" 62 12 click 1
  wait_shown "$before" 30 -gt
  xdotool key Down Return
  local about
  about=$(window_of Quavermill 30 "$main")
  focus "$about"
  check_shot "$about" editor_about
  xdotool key Return
  wait_shown "$before" 30 -eq

  # The next start opens at the saved size, with the start-up bank damaged meanwhile: the
  # window says so in one box, and the options menu's Unselect Startup Bank (the 9th
  # choosable item: Paste is greyed) unselects it.
  dragged=$(window_size)
  quit_app TERM
  head -c 5000 /dev/zero | tr '\0' x >"$bank"
  start_main
  wait_size "$dragged" 30
  echo "the saved size $dragged is kept after a restart"
  answer_box Error damaged-startup-bank
  [ "$(grep -cF "The startup bank \"$bank\" cannot be loaded" "$work/app$run.err")" -eq 1 ] ||
    fail "the damaged start-up bank was not said once on the terminal"
  options_item 9
  answer_box "Unselect Startup Bank" unselect-startup-bank
  i=0
  # An unreadable file is no answer (grep's count is then empty).
  while [ "$(grep -c '^File=' "$ini" 2>/dev/null)" != 0 ]; do
    [ $i -ge 600 ] && fail "the start-up bank was not unselected: $(cat "$ini")"
    sleep 0.05
    i=$((i + 1))
  done
  [ -z "$(app_windows --all --name '^Error$')" ] ||
    fail "the damaged start-up bank was told again"
  echo "the damaged start-up bank was told once and unselected from the menu"
  quit_app TERM
  client 90 gone 60 || fail "ports left"
}
