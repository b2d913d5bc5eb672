#!/bin/bash
# Opens the conversion workshop in the real window on a photo whose path is
# typed into the file dialog, waits for the preview over the canvas, applies
# it as a new layer and checks on screenshots that the drawing changed and
# that one undo gives the window back as it was. The script waits on the
# program's state report and clicks where it says. The screenshot with the
# preview is kept (the second argument). Exit 77 tells ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_screen=1400x900x24 x_session 200 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
state_report_on
export XDG_DATA_HOME="$out/data" QUILLMERE_NO_MESSAGE_BOX=1
convert -seed 7 -size 640x400 plasma:fractal -blur 0x2 \( -size 640x400 radial-gradient:white-black \) \
  -compose multiply -composite "$out/photo.jpg" || { echo "FAIL: could not make the photo"; exit 1; }
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $*"; show_report; cat "$out/stderr"; kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || fail "no window with a title ending in Quillmere"
main_window="$window_id"
# The pixels of the canvas panel that differ between two screenshots (the
# bars and columns around it rightly change with an edit).
changed() {
  convert "$1" "$2" -crop "$canvas" +repage -compose difference -composite -colorspace gray -threshold 0 \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
wait_widget drawing || fail "the drawing is not on screen"
find_panel central || fail "no canvas panel"
canvas="${pw}x${ph}+${px}+${py}"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/before.png" || fail "screenshot"

click_widget "Reference image" || fail "no reference image button"
click_widget "Convert image…" || fail "no Convert image… button in the reference panel"
wait_file_dialog "Import image" || { import -window root "$shot"; fail "no file dialog"; }
give_file_path "$dialog" "$out/photo.jpg" || fail "the file dialog took no path"
wait_state workshop yes || fail "the workshop did not open on the photo"
wait_state workshop-busy no || fail "the preview never finished"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/workshop.png" || fail "screenshot"
cp "$out/workshop.png" "$shot"
find_widget drawing || fail "the drawing is not on screen"
spread="$(convert "$out/workshop.png" -crop "${rw}x${rh}+${rx}+${ry}" +repage -colorspace gray \
  -format '%[fx:int(standard_deviation*1000)]' info:)"
echo "preview over the drawing (spread $spread)"
[ "${spread:-0}" -gt 15 ] || fail "no preview appeared over the canvas"

click_widget Apply || fail "no Apply button in the workshop"
wait_state layers 2 || fail "the apply added no layer"
wait_state workshop no || fail "the workshop stayed open after the apply"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/applied.png" || fail "screenshot"
after_apply="$(changed "$out/before.png" "$out/applied.png")"
echo "$after_apply pixels changed by the apply"
[ "$after_apply" -gt 1000 ] || fail "the apply changed nothing on screen"

xdotool windowfocus --sync "$main_window"
xdotool key ctrl+z
wait_state layers 1 || fail "one undo did not remove the converted layer"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/undone.png" || fail "screenshot"
after_undo="$(changed "$out/before.png" "$out/undone.png")"
echo "$after_undo pixels differ from the start after one undo"
[ "$after_undo" -lt 50 ] || fail "one undo did not give the window back"
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "screenshot kept in $shot"
echo "PASS"
