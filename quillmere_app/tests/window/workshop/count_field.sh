#!/bin/bash
# One click on the workshop's Count field, then the digits and Enter typed at
# once, ten times, over a drawing of 400 x 200 cells whose preview makes the
# frames slow: the click and the keys are then read together. Each time the
# field must take the number, and Enter must leave the field, not apply.
# Waits on the program's state report. Exit 77 tells ctest it was skipped.
# Usage: count_field.sh PROGRAM GENERATOR
set -u
program="$1"
generator="$2"
. "$(dirname "$0")/../x_session.sh"
x_screen=1400x900x24 x_session 300 xwininfo xdotool convert -- "$program" "$generator"
private_folder
state_report_on
export XDG_DATA_HOME="$out/data" QUILLMERE_NO_MESSAGE_BOX=1
fail() { echo "FAIL: $*"; show_report; cat "$out/stderr" 2>/dev/null; exit 1; }
"$generator" "$out/big.quillmere" 400 200 1 100 || fail "the generator wrote no drawing"
convert -seed 3 -size 800x400 plasma:fractal "$out/photo.png" || fail "could not make the photo"
"$program" "$out/big.quillmere" >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || fail "no window with a title ending in Quillmere"
wait_state dialog none 120 || fail "the drawing never opened"
wait_widget drawing || fail "the drawing is not on screen"
park_pointer || fail "the window never saw the pointer"

click_widget "Reference image" || fail "no reference image button"
click_widget "Convert image…" || fail "no Convert image… button in the reference panel"
wait_file_dialog "Import image" || fail "no file dialog"
give_file_path "$dialog" "$out/photo.png" || fail "the file dialog took no path"
wait_state workshop yes || fail "the workshop did not open on the photo"
wait_state workshop-busy no 120 || fail "the first preview never finished"
# The Count field lies below the settings column's fold.
find_widget "##seed" || fail "no Seed field"
move_pointer "$cx" $((cy + 300)) || fail "the window never saw the pointer"
xdotool click --repeat 10 5
wait_widget "##count" || fail "no Count field"
for _ in $(seq 1 100); do
  find_widget "##count"
  [ $((ry + rh)) -lt $((wy + wh)) ] && break
  sleep 0.1
done
[ $((ry + rh)) -lt $((wy + wh)) ] || fail "the Count field never scrolled into the window"

lost=0
for value in 37 12 58 23 41 9 64 30 17 50; do
  wait_widget "##count" || fail "no Count field"
  xdotool mousemove --sync "$cx" "$cy"
  # The click, the digits and Enter leave at once; the window reads them
  # while it draws a slow frame.
  xdotool click 1 type --delay 0 "$value"
  xdotool key Return
  if wait_state workshop-count "$value" 30; then
    echo "typed $value: taken"
  else
    echo "typed $value: the field holds $(report_state workshop-count)"
    lost=$((lost + 1))
  fi
  [ "$(report_state workshop)" = yes ] || fail "Enter after typing $value applied the conversion"
  [ "$(report_state layers)" = 1 ] || fail "Enter after typing $value added a layer"
  wait_state workshop-busy no 120 || fail "the preview for $value never finished"
done
[ "$lost" -eq 0 ] || fail "$lost of 10 numbers did not reach the Count field"
echo "PASS"
