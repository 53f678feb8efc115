# Pop-up menus opened by a press, in the running application under a window manager, by real
# input only: each step row's tool button pressed, held past half a second and let go without
# a move, with the window placed so low that the menu cannot open below the pointer. The
# menu opens under no item, stays open after the release, and no row changes; a press
# dragged onto an item and let go there still chooses it. Sourced by run_e2e.sh for its
# popups and popups_lower modes, with the helpers of menu_steps.sh and gui_steps.sh.

. "$QM_E2E_DIR/menu_steps.sh"

# The tool buttons' tops in canvas units (Skip, Pitch, Octave, Velocity, Gate, Mute).
tool_tops=(392 488 592 696 800 1096)
tool_names=(SKIP PITCH OCTAVE VELOCITY GATE MUTE)

# A window's upper left corner on the screen: "x y".
window_corner() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} END {print x, y}'; }

# Moves the main window so that the window's point (x, y) lies at the screen's y; the window
# manager puts its frame there, and may keep part of the window on the screen: the point must
# land between y0 and y1.
place_point_at() {  # x y screen-y y0 y1
  local want=$(($3 - $2)) wy
  move_window_to "$want"
  # The frame's title bar lies above the point asked for: once more, by its height.
  [ "$window_y" -ne "$want" ] && move_window_to $((2 * want - window_y))
  wy=$window_y
  [ $((wy + $2)) -ge "$4" ] && [ $((wy + $2)) -le "$5" ] ||
    fail "the window manager kept the window at y $wy: the point is at $((wy + $2)), want $4 to $5"
  point_screen_y=$((wy + $2))
}

# Asks for the main window at y and waits until it has moved (2 s at most: the window
# manager may keep it where it is); sets window_y to where it is.
move_window_to() {  # y
  local wx i=0 before
  read -r wx before <<<"$(window_corner "$main")"
  xdotool windowmove "$main" 200 "$1"
  window_y=$before
  while [ "$window_y" -eq "$before" ] && [ $i -lt 40 ]; do
    sleep 0.05
    i=$((i + 1))
    read -r wx window_y <<<"$(window_corner "$main")"
  done
}

# The application's shown windows now, sorted.
shown_ids() { app_windows | sort; }

# Presses the mouse button at the window's point (x, y) and waits for the menu it opens:
# sets menu_id and the menu's geometry (menu_x, menu_y, menu_w, menu_h).
press_for_menu() {  # x y
  local before ids
  xdotool mousemove --window "$main" "$1" "$2"
  before=$(shown_windows)
  ids=$(shown_ids)
  xdotool mousedown 1
  wait_shown "$before" 30 -gt
  # The largest of the new windows (GTK also maps a small one off the screen).
  local id w h area=0
  menu_id=""
  for id in $(comm -13 <(echo "$ids") <(shown_ids)); do
    read -r w h <<<"$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
    [ $((w * h)) -gt $area ] && { area=$((w * h)); menu_id=$id; menu_w=$w; menu_h=$h; }
  done
  [ -n "$menu_id" ] || fail "no menu window"
  read -r menu_x menu_y <<<"$(window_corner "$menu_id")"
}

# Waits until the menu's window is gone.
wait_menu_gone() {  # what
  local i=0
  while shown_ids | grep -q -x "$menu_id"; do
    [ $i -ge 600 ] && fail "$1: the menu is still shown after 30 s"
    sleep 0.05
    i=$((i + 1))
  done
}

# A picture of a region (kept by keep_region or keep_still_region) into a file, in one
# process (each counts on a loaded machine). With a picture to compare (which may be the same
# file), that picture is read first and the pixels that differ from it are printed.
region_shot() {  # name file [compared-picture]
  local geometry n
  eval "geometry=\$region_$1"
  if [ -z "${3:-}" ]; then
    timeout 60 convert -define x:silent=true "x:$main" -crop "$geometry" +repage "$2" ||
      fail "no picture of the region $1"
    return
  fi
  n=$(timeout 60 convert -define x:silent=true "x:$main" -crop "$geometry" +repage "$3" \
    "(" -clone 0 -write "$2" +delete ")" -metric AE -compare -format '%[distortion]' info: 2>&1)
  n=${n%%.*}
  [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot compare the pictures of $1: $n"
  echo "$n"
}

# Waits until the window is still: two pictures of the region in a row alike.
wait_region_still() {  # name
  local i=0
  region_shot "$1" "$work/$1-still.png"
  while :; do
    [ $i -ge 100 ] && fail "the region $1 did not settle"
    sleep 0.2
    i=$((i + 1))
    [ "$(region_shot "$1" "$work/$1-still.png" "$work/$1-still.png")" = 0 ] && return 0
  done
}

# Keeps the picture of a region of the main window ("WxH+X+Y") under a name, as keep_region
# does, once the region is still.
keep_still_region() {  # name geometry
  eval "region_$1=\$2"
  wait_region_still "$1"
  cp "$work/$1-still.png" "$work/$1-before.png"
}

# Pixels that differ between the kept picture of a region and its picture once still again
# (wait_region_still).
region_changed() {  # name
  local n
  n=$(compare -metric AE "$work/$1-before.png" "$work/$1-still.png" null: 2>&1)
  n=${n%%.*}
  [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot compare the pictures of $1: $n"
  echo "$n"
}

# A press held on the tool button of row $1, placed on the screen as place_point_at says, and
# let go without a move; mx my are where the pointer was.
hold_without_move() {  # tool-index screen-y y0 y1
  local name=${tool_names[$1]} px py n
  read -r px py <<<"$(point 110 $((tool_tops[$1] + 16)))"
  place_point_at "$px" "$py" "$2" "$3" "$4"
  # The step rows around the button's row, on the screen.
  read -r rx ry <<<"$(point 200 $((tool_tops[$1] - 40)))"
  keep_still_region rows "$((884 - rx))x60+$rx+$ry"
  press_for_menu "$px" "$py"
  read -r mx my <<<"$(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')"
  if [ "$mx" -ge "$menu_x" ] && [ "$mx" -lt $((menu_x + menu_w)) ] && [ "$my" -ge "$menu_y" ] &&
    [ "$my" -lt $((menu_y + menu_h)) ]; then
    fail "$name: the menu (${menu_w}x$menu_h+$menu_x+$menu_y) opened under the pointer at $mx $my"
  fi
  # Held past GTK's half second, in which a release chooses nothing anyway.
  sleep 0.8
  xdotool mouseup 1
  # The menu stays open, as after a click, for a second at least: a second by the clock, as
  # each look takes longer on a loaded machine. The screen's picture, with the menu where it
  # opened, is taken meanwhile (a release that closed the menu fails below).
  local until=$((${EPOCHREALTIME//[.,]/} + 1000000))
  import -window root "$shots/popup-$name-$2.png"
  while :; do
    shown_ids | grep -q -x "$menu_id" || fail "$name: the release closed the menu"
    [ "${EPOCHREALTIME//[.,]/}" -ge "$until" ] && break
    sleep 0.05
  done
  xdotool key Escape
  wait_menu_gone "$name"
  wait_region_still rows
  n=$(region_changed rows) || exit 1
  [ "$n" -le 10 ] || fail "$name: the row changed after a release without a move ($n pixels)"
  echo "$name: the menu opened at ${menu_w}x$menu_h+$menu_x+$menu_y, the pointer at $mx $my; the release chose nothing"
}

# The six rows' menus run as two modes, each well within its time-out on a loaded machine:
# popups the upper three rows and PITCH in the middle of the screen, popups_lower the lower
# three.
popup_test() {  # popups|popups_lower
  start_managed_editor
  # Each button some 60 pixels above the screen's bottom: no tool menu fits below it, and
  # each opens above.
  local t rows=(0 1 2)
  [ "$1" = popups_lower ] && rows=(3 4 5)
  for t in "${rows[@]}"; do hold_without_move "$t" 1020 1000 1080; done
  [ "$1" = popups ] && pitch_in_the_middle
  quit_app TERM
  client 90 gone 60 || fail "ports left"
}

pitch_in_the_middle() {
  # PITCH in the middle of the screen: its menu fits neither below nor above the pointer
  # (GTK slid it up over the pointer onto "Set to 0"): it opens beside.
  hold_without_move 1 540 480 600
  [ "$menu_x" -gt "$mx" ] || fail "the PITCH menu did not open beside the pointer"

  # A press on PITCH there dragged onto the menu's first item, "Set to 0", and let go there.
  local px py rx ry
  read -r px py <<<"$(point 110 504)"
  read -r rx ry <<<"$(point 200 448)"
  keep_still_region rows "$((884 - rx))x40+$rx+$ry"
  press_for_menu "$px" "$py"
  sleep 0.8
  xdotool mousemove $((menu_x + menu_w / 2)) $((menu_y + 18))
  xdotool mouseup 1
  wait_menu_gone "Set to 0 by a drag"
  wait_region_changed rows "the drag onto Set to 0 did not change the PITCH row"
  echo "a press dragged onto Set to 0 and let go chose it ($changed pixels changed)"
}
