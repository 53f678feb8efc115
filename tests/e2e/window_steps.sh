# The main window's place under a window manager (openbox), driven by real input (XTEST
# through xdotool) only: each size of the size menu keeps the window's top-left corner, or
# moves the window back inside the work area where the new size would leave it (its top
# first); a saved size at start is shown whole and inside the work area; the corner handle
# follows the pointer during a drag, sampled at every step, at the draw scales 0.5 and 1.0
# (the latter on a taller display, where the handle of a window of that size is on screen);
# with a panel along the bottom of the screen, a drag past the work area's bottom edge stops
# the size there and keeps the top-left corner at every step. Sourced by run_e2e.sh for its
# window and window_large modes, whose helpers it uses with those of gui_steps.sh.

ini="$XDG_CONFIG_HOME/TinderholmRavir/quavermill.ini"
bar=0  # the menu bar's height above the editor
# The decoration around the window (_NET_FRAME_EXTENTS) and the work area (_NET_WORKAREA).
dl=0 dr=0 dt=0 db=0
area_x=0 area_y=0 area_w=0 area_h=0
panel_pid=""

read_area() {
  read -r area_x area_y area_w area_h <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)"
}

# A display of the given size with openbox managing it; waits until openbox has taken it.
start_managed_display() {  # WIDTHxHEIGHT
  start_display "$1"
  start_window_manager
  read_area
  echo "openbox on $1, work area ${area_w}x$area_h+$area_x+$area_y"
}

# Waits until the work area's bottom edge is at y; the area is then read.
wait_area_bottom() {  # y what
  local i=0
  until read_area && [ $((area_y + area_h)) -eq "$1" ]; do
    [ -z "$panel_pid" ] || kill -0 "$panel_pid" 2>/dev/null || fail "the panel ended: $(cat "$work/panel.out")"
    [ $i -ge 600 ] && fail "$2: the work area is ${area_w}x$area_h+$area_x+$area_y"
    sleep 0.05
    i=$((i + 1))
  done
}

# A desktop panel of the given height along the bottom of the screen (a dock window that
# reserves its strip); waits until openbox has taken the strip off the work area.
start_panel() {  # height
  local bottom=$((area_y + area_h))
  "$QM_DOCK_PANEL" "$1" >"$work/panel.out" 2>&1 &
  panel_pid=$!
  wait_area_bottom $((bottom - $1)) "the panel did not take its strip off the work area"
  echo "panel of $1 along the bottom, work area ${area_w}x$area_h+$area_x+$area_y"
}

stop_panel() {  # height
  kill_and_reap "$panel_pid" 5
  panel_pid=""
  wait_area_bottom $((area_y + area_h + $1)) "the work area did not come back after the panel"
}

stop_managed_display() {
  [ -n "$app_pid" ] && quit_app TERM
  stop_window_manager
  kill_and_reap "$xvfb_pid" 5
  xvfb_pid=""
}

# The main window's content: "x y width height" on the screen.
geometry() {
  xwininfo -id "$main" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

# The window's size for a draw scale of the 1768 x 1340 editor, its menu bar included.
size_for() {  # scale
  awk -v s="$1" -v b="$bar" 'BEGIN {printf "%d %d", int(1768 * s), int(1340 * s) + b}'
}

# Waits until the window is width x height (within tolerance pixels); sets x y w h.
wait_geometry() {  # width height tolerance what
  local i=0
  while :; do
    read -r x y w h <<<"$(geometry)"
    [ $((w - $1)) -le "$3" ] && [ $(($1 - w)) -le "$3" ] && [ $((h - $2)) -le "$3" ] && [ $(($2 - h)) -le "$3" ] &&
      return 0
    [ $i -ge 600 ] && fail "$4: the window is ${w}x$h at $x,$y, want $1x$2"
    sleep 0.05
    i=$((i + 1))
  done
}

# Starts the application and waits for its window at the size of the scale given. The first
# start waits for the editor to be drawn, and reads the menu bar's height and the decoration
# around the window. (A window larger than the screen gives no screenshot.)
start_window() {  # scale
  if [ "$bar" -eq 0 ]; then
    start_with_window
    read -r x y w h <<<"$(geometry)"
    bar=$((h - $(awk -v s="$1" 'BEGIN {print int(1340 * s)}')))
  else
    start_main
    wait_geometry $(size_for "$1") 0 "the start at scale $1"
    focus "$main"
  fi
  read -r dl dr dt db <<<"$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  [ -n "$db" ] || fail "openbox gave the window no frame extents"
}

# Moves the window's decoration to (x, y), as a user's move would, and waits for it.
place() {  # x y
  xdotool windowmove "$main" "$1" "$2"
  local i=0
  until read -r x y w h <<<"$(geometry)" && [ "$x" -eq $(($1 + dl)) ] && [ "$y" -eq $(($2 + dt)) ]; do
    [ $i -ge 600 ] && fail "the window did not move to $1,$2: it is at $x,$y"
    sleep 0.05
    i=$((i + 1))
  done
}

# The size menu of the background (right click on an empty place of the synth panel), item
# 0..5; waits for the window's new size.
choose_size() {  # item scale
  local before wx wy
  read -r wx wy <<<"$(awk -v s="$2" -v c="$scale" -v b="$bar" 'BEGIN {printf "%d %d", 700 * c, b + 60 * c}')"
  focus "$main"
  before=$(shown_windows)
  xdotool mousemove --window "$main" "$wx" "$wy" click 3
  wait_shown "$before" 30 -gt
  xdotool key $(printf 'Down %.0s' $(seq $(($1 + 1)))) Return
  wait_shown "$before" 30 -eq
  scale=$2
  wait_geometry $(size_for "$2") 1 "size menu item $1"
}

# Where the window's content must be for its decoration to lie inside the work area, moved
# the least from (x, y) for the size w x h, its top and left edges first.
kept_inside() {  # x y w h
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v l="$dl" -v r="$dr" -v t="$dt" -v b="$db" \
    -v ax="$area_x" -v ay="$area_y" -v aw="$area_w" -v ah="$area_h" 'BEGIN {
      fx = x - l; fy = y - t
      if (fx + w + l + r > ax + aw) fx = ax + aw - (w + l + r)
      if (fx < ax) fx = ax
      if (fy + h + t + b > ay + ah) fy = ay + ah - (h + t + b)
      if (fy < ay) fy = ay
      printf "%d %d", fx + l, fy + t
    }'
}

# The sizes of the menu from a window placed at (px, py): each keeps the top-left corner
# where the new size fits the work area, else moves the window the least back inside it.
size_cases() {  # px py items...
  place "$1" "$2"
  shift 2
  local item want_x want_y
  for item in "$@"; do
    read -r x0 y0 w0 h0 <<<"$(geometry)"
    local s
    s=$(echo "0.25 0.375 0.5 0.70710677 1.0 2.0" | cut -d' ' -f$((item + 1)))
    choose_size "$item" "$s"
    read -r want_x want_y <<<"$(kept_inside "$x0" "$y0" "$w" "$h")"
    # The move that keeps the window inside may come a moment after the new size.
    local i=0
    until [ "$x" -eq "$want_x" ] && [ "$y" -eq "$want_y" ]; do
      [ $i -ge 200 ] && fail "size $item from $x0,$y0 put the window at $x,$y, want $want_x,$want_y"
      sleep 0.05
      i=$((i + 1))
      read -r x y w h <<<"$(geometry)"
    done
    echo "size $item (scale $s) from $x0,$y0 ${w0}x$h0: ${w}x$h at $x,$y"
  done
}

# A drag of the corner handle: pressed one pixel inside the window's corner, moved by the
# steps given (dx,dy each), sampled after every step: the top-left corner stays, the
# decoration stays inside the work area, and the window's size is where the pointer puts its
# corner on the axis that sets the scale (the smaller of the two ratios), the other side
# where the ratio puts it, within 2 pixels; where that corner would leave the work area, the
# edge of the area is where the corner stops on that axis.
drag_corner() {  # steps...
  read -r x0 y0 w h <<<"$(geometry)"
  local px=$((x0 + w - 1)) py=$((y0 + h - 1)) step n=0 s axis stopped want_w want_h
  local right=$((area_x + area_w)) bottom=$((area_y + area_h))
  xdotool mousemove --sync "$px" "$py"
  xdotool mousedown 1
  for step in "$@"; do
    px=$((px + ${step%,*}))
    py=$((py + ${step#*,}))
    xdotool mousemove --sync "$px" "$py"
    n=$((n + 1))
    # The corner one pixel beyond the pointer, or at the work area's edge (the decoration
    # inside); the scale that puts it there.
    read -r s axis stopped <<<"$(awk -v cx=$((px + 1 - x0)) -v cy=$((py + 1 - y0 - bar)) \
      -v rx=$((right - dr - x0)) -v ry=$((bottom - db - y0 - bar)) 'BEGIN {
        sx = cx > rx; sy = cy > ry; a = (sx ? rx : cx) / 1768; b = (sy ? ry : cy) / 1340
        if (a < b) printf "%.6f x %d", a, sx; else printf "%.6f y %d", b, sy
      }')"
    read -r want_w want_h <<<"$(size_for "$s")"
    wait_geometry "$want_w" "$want_h" 2 "drag step $n to $px,$py"
    [ "$x" -eq "$x0" ] && [ "$y" -eq "$y0" ] || fail "drag step $n moved the window from $x0,$y0 to $x,$y"
    [ $((x + w + dr)) -le $right ] && [ $((y + h + db)) -le $bottom ] ||
      fail "drag step $n: the window ${w}x$h at $x,$y leaves the work area ${area_w}x$area_h+$area_x+$area_y"
    # The window's last pixel on the axis that sets the scale is under the pointer, or its
    # decoration's edge at the work area's.
    local off=$((y + h - 1 - py)) what="from the pointer"
    [ "$axis" = x ] && off=$((x + w - 1 - px))
    [ "$stopped" = 1 ] && off=$((bottom - y - h - db)) && what="inside the work area's edge"
    [ "$stopped" = 1 ] && [ "$axis" = x ] && off=$((right - x - w - dr))
    [ ${off#-} -le 2 ] || fail "drag step $n: the corner is $off pixels $what along $axis"
    echo "step $n: pointer $px,$py, corner $((x + w - 1)),$((y + h - 1)) (scale $s, set by $axis$(
      [ "$stopped" = 1 ] && echo ", at the work area's edge"))"
  done
  xdotool mouseup 1
  scale=$s
}

# The sizes, drags and saved sizes on a 1920x1080 display (window), and the drag at scale 1.0
# on a taller display (window_large), each a mode of its own, well within its time-out on a
# loaded machine.
window_test() {  # window|window_large
  if [ "$1" = window_large ]; then large_drag; else sizes_and_drags; fi
  client 90 gone 60 || fail "ports left"
}

sizes_and_drags() {
  start_managed_display 1920x1080
  start_jack
  jack_settings
  printf '[Editor]\nScale=0.5\n' >"$ini"
  scale=0.5
  start_window 0.5
  echo "menu bar $bar, decoration $dl $dr $dt $db"

  # From near the top of the screen: the smaller sizes keep the top-left corner; 400% and 800%
  # reach below the screen and go to its top (800% to its left edge too).
  size_cases 100 40 3 0 1 2 4 2 5 2
  # From near the bottom right: 200% moves back inside, the others keep the new place.
  size_cases 1000 360 3 0 2
  # The handle dragged out and back, up-left beyond the start (scale 0.5 at the press).
  place 100 40
  # Diagonal steps leave the height to set the scale; the last ones, mostly leftwards, the
  # width.
  drag_corner 40,25 40,25 40,25 40,25 -60,-45 -60,-45 -60,-45 -60,-45 -60,-45 -60,-5 -60,-5
  # With a panel along the bottom, from a window whose decoration ends 150 pixels above it: the
  # drag grows the window under the pointer until it reaches the panel, where the height, which
  # sets the scale, stops (the window moved up under the pointer there before); back up, it
  # follows the pointer again.
  start_panel 60
  choose_size 2 0.5
  place 100 $((area_y + area_h - 150 - h - dt - db))
  drag_corner 60,40 60,40 60,40 60,40 60,40 60,0 0,-100
  stop_panel 60
  quit_app TERM

  # Saved sizes at start: shown whole, centred, and inside the work area (800% at its top
  # left, larger than the screen).
  local saved
  for saved in 0.70710677 2.0; do
    printf '[Editor]\nScale=%s\n' "$saved" >"$ini"
    scale=$saved
    start_window "$saved"
    read -r x y w h <<<"$(geometry)"
    read -r want_w want_h <<<"$(size_for "$saved")"
    # Centred on the screen, its top kept on it, as the host places it; then inside the
    # work area with its decoration.
    local cx cy top
    cx=$((960 - want_w / 2))
    [ $cx -lt 0 ] && cx=0
    top=$((540 - (want_h - bar) / 2))
    [ $top -gt $((1080 - want_h)) ] && top=$((1080 - want_h))
    read -r cx cy <<<"$(kept_inside $((cx + dl)) $((1080 - top - want_h + dt)) "$want_w" "$want_h")"
    echo "saved scale $saved: ${w}x$h at $x,$y (want ${want_w}x$want_h at $cx,$cy)"
    [ "$w" -eq "$want_w" ] && [ "$h" -eq "$want_h" ] || fail "the saved size $saved shows ${w}x$h"
    [ "$x" -eq "$cx" ] && [ "$y" -eq "$cy" ] || fail "the saved size $saved shows at $x,$y, want $cx,$cy"
    quit_app TERM
  done
  stop_managed_display
}

# Scale 1.0 on a display where the handle of a window of that size is on screen.
large_drag() {
  start_managed_display 2560x1600
  start_jack
  jack_settings
  # The menu bar's height from a start at the default scale first, as in the window mode: the
  # start at 1.0 is then checked for its whole size.
  printf '[Editor]\nScale=0.5\n' >"$ini"
  scale=0.5
  start_window 0.5
  quit_app TERM
  printf '[Editor]\nScale=1.0\n' >"$ini"
  scale=1.0
  start_window 1.0
  # The handle is pressed once it is drawn, as a user would and as the other modes' clicks
  # wait (start_with_window): pressed on the window just mapped, its first frame at this size
  # slow under the sanitizer on two loaded cores, the drag once never started.
  wait_drawn "$main"
  place 100 40
  drag_corner 30,20 30,20 30,20 -50,-40 -50,-40 -50,-40 -50,-40 -50,-40 -80,0 -80,0
  quit_app TERM
}
