# The instrument's editor in the main window, driven by real input (XTEST through xdotool)
# only, with the notes it plays heard by the test's JACK client. Sourced by run_e2e.sh for
# its editor mode, after gui_steps.sh, whose helpers (start_display, start_with_window,
# check_shot) it uses with run_e2e.sh's (start_jack, jack_settings, client, fail).
#
# The editor is the 1768 x 1340 canvas at the stored scale 0.5, below the menu bar: a
# canvas point (x, y) is the window's pixel (x / 2, y / 2 + bar).

notes_file="$work/notes.txt"
bar=0

# Window pixel of a canvas point.
wx() { echo $(($1 / 2)); }
wy() { echo $(($1 / 2 + bar)); }

click_canvas() {  # window x y
  xdotool mousemove --window "$1" "$(wx "$2")" "$(wy "$3")" click 1
}

# Follows the application's MIDI output in the background; the file appears once the
# client listens.
start_listening() {
  rm -f "$notes_file" "$notes_file.stop"
  timeout 600 "$PY" "$CLIENT" notes "$notes_file" 500 &
  listen_pid=$!
  local i=0
  while [ ! -f "$notes_file" ]; do
    kill -0 "$listen_pid" 2>/dev/null || fail "the note listener ended"
    [ $i -ge 1200 ] && fail "the note listener did not start within 60 s"
    sleep 0.05
    i=$((i + 1))
  done
}
stop_listening() {
  touch "$notes_file.stop"
  wait "$listen_pid"
  listen_pid=""
}

# 0 while the file is not there.
note_count() { cat "$notes_file" 2>/dev/null | wc -l; }

# Waits until at least $1 notes have arrived in all.
wait_notes() {  # count timeout-seconds
  local i=0
  while [ "$(note_count)" -lt "$1" ]; do
    [ $i -ge $(($2 * 20)) ] && fail "$(note_count) notes within $2 s, want $1"
    sleep 0.05
    i=$((i + 1))
  done
}

# The notes from line $1 on (1-based), one pitch a line.
pitches_from() { tail -n +"$1" "$notes_file" | awk '{print $2}'; }

# Whether the LED picture at canvas (x, y) is lit red in the screenshot: the LED's 8 x 8
# window pixels, red well above green.
led_is_red() {  # shot x y
  local m
  m=$(convert "$1" -crop "8x8+$(wx "$2")+$(wy "$3")" +repage -format '%[fx:mean.r] %[fx:mean.g]' info:)
  awk -v m="$m" 'BEGIN {split(m, v, " "); exit !(v[1] > 0.45 && v[1] > v[2] + 0.25)}'
}

# The step columns whose playing-step LED is lit in a new screenshot of the window.
lit_steps() {  # window
  local shot="$shots/leds.png" s out=""
  import -silent -window "$1" "$shot" || fail "no screenshot"
  for s in $(seq 0 15); do
    led_is_red "$shot" $((244 + 96 * s)) 440 && out="$out $s"
  done
  echo "${out# }"
}

# Clicks play, waits for $2 notes after the click and clicks play again; sets played to
# the number of notes from the first click on.
play_notes() {  # window count
  local before
  before=$(note_count)
  click_canvas "$1" 548 1232
  wait_notes $((before + $2)) 60
  click_canvas "$1" 548 1232
  # The stop takes effect within a period or two: wait until no note came for half a second.
  local n=-1 i=0
  while [ "$n" != "$(note_count)" ]; do
    [ $i -ge 60 ] && fail "notes still coming 30 s after the stop click"
    n=$(note_count)
    sleep 0.5
    i=$((i + 1))
  done
  played=$(($(note_count) - before))
}

editor_test() {
  local main height shot lit before after
  start_display
  start_jack
  jack_settings
  start_with_window
  # The editor fills the client area below the menu bar: 884 x 670 at the stored scale.
  height=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
  [ "$(xwininfo -id "$main" | awk '/Width:/ {print $2}')" = 884 ] || fail "the window is not 884 wide"
  bar=$((height - 670))
  [ "$bar" -ge 0 ] || fail "the window is $height high, less than the editor's 670"
  echo "editor: 884 x 670 below a menu bar of $bar pixels"
  check_shot "$main" main_window
  client 90 wait-ports 60 || fail "ports"
  start_listening

  # Play and stop: the notes of bank 1 (all its steps a major sixth above the pivot key),
  # and the playing-step LED on the step of the last one.
  play_notes "$main" 6
  [ "$(pitches_from 1 | sort -u)" = 69 ] || fail "bank 1 played $(pitches_from 1 | sort -u | tr '\n' ' ')"
  lit=$(lit_steps "$main")
  [ "$lit" = "$(((played - 1) % 16))" ] || fail "after $played notes the LED of step '$lit' is lit, want $(((played - 1) % 16))"
  echo "played $played notes; the LED stands on step $lit"
  # Again, further: the sequence restarts on play, and the LED follows.
  play_notes "$main" 11
  lit=$(lit_steps "$main")
  [ "$lit" = "$(((played - 1) % 16))" ] || fail "after $played notes the LED of step '$lit' is lit, want $(((played - 1) % 16))"
  echo "played $played notes; the LED stands on step $lit"

  # Step 3's pitch knob dragged up: that step's next note is higher, the others stay.
  local kx=$((268 + 96 * 2 - 16)) ky=504
  xdotool mousemove --window "$main" "$(wx $kx)" "$(wy $ky)" mousedown 1
  for i in $(seq 1 8); do xdotool mousemove_relative -- 0 -2; sleep 0.05; done
  xdotool mouseup 1
  before=$(note_count)
  play_notes "$main" 4
  after=$(pitches_from $((before + 1)) | sed -n 3p)
  [ "$after" -gt 69 ] || fail "step 3 played $after after its pitch knob went up, want above 69"
  [ "$(pitches_from $((before + 1)) | sed -n '1p;2p;4p' | sort -u)" = 69 ] || fail "other steps changed pitch"
  echo "step 3 plays note $after after the drag"

  # Bank 2's select button shows bank 2's steps: the pitch row changes on screen.
  import -silent -window "$main" "$shots/bank1.png"
  click_canvas "$main" 860 280
  local row="740x20+$(wx 220)+$(wy 494)" tries=0
  until import -silent -window "$main" "$shots/bank2.png" &&
    [ "$(compare -metric AE -fuzz 3% "$shots/bank1.png[$row]" "$shots/bank2.png[$row]" null: 2>&1)" != 0 ]; do
    [ $tries -ge 100 ] && fail "the pitch knobs look the same with bank 2 shown"
    tries=$((tries + 1))
    sleep 0.2
  done
  click_canvas "$main" 800 280

  # Chained banks 1 and 2: the sequence runs over both, bank 2's steps at the pivot key.
  click_canvas "$main" 800 318
  click_canvas "$main" 860 318
  before=$(note_count)
  play_notes "$main" 20
  local seq
  seq=$(pitches_from $((before + 1)) | head -n 20 | tr '\n' ' ')
  case "$seq" in
    "69 69 $after 69 69 69 69 69 69 69 69 69 69 69 69 69 60 60 60 60 "*) ;;
    *) fail "chained banks played $seq" ;;
  esac
  echo "chained banks: $seq"

  stop_listening
  focus "$main"
  xdotool key ctrl+q
  # The turned knob and the chained banks are unsaved: the quit asks, Don't Save quits.
  local box
  box=$(window_of Quit 30)
  focus "$box"
  xdotool key alt+d
  wait_exit Ctrl+Q
}
