#!/bin/bash
# Opens the conversion workshop in the real window on a photo picked in the
# file dialog, waits for the preview over the canvas, applies it as a new
# layer and checks on screenshots that the drawing changed and that one undo
# gives the window back as it was. The screenshot with the preview is kept
# (the second argument). Exit 77 tells ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_screen=1400x900x24 x_session 110 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
export XDG_DATA_HOME="$out/data" QUILLMERE_NO_MESSAGE_BOX=1
# A photo-like picture: soft colour clouds darkening towards the corners.
convert -seed 7 -size 640x400 plasma:fractal -blur 0x2 \( -size 640x400 radial-gradient:white-black \) \
  -compose multiply -composite "$out/photo.jpg" || { echo "FAIL: could not make the photo"; exit 1; }
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
finish() { kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
find_window "$pid" || { echo "FAIL: no window with a title ending in Quillmere"; cat "$out/stderr"; finish; exit 1; }
main_window="$window_id"
park() { xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5)); sleep 1; }
# The changed pixels of two screenshots outside the top bar, the status bar
# and the right-hand column (the undo buttons, the pointer cell and the glyph
# use count rightly change).
changed() {
  convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 0 \
    -fill black -draw "rectangle 0,0 $((wx + ww)),$((wy + 40))" \
    -draw "rectangle $((wx + ww - 280)),0 $((wx + ww + 200)),$((wy + wh + 200))" \
    -draw "rectangle 0,$((wy + wh - 32)) $((wx + ww)),$((wy + wh + 200))" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
sleep 1
park
import -window root "$out/before.png" || { echo "FAIL: screenshot"; finish; exit 1; }

# The top bar's reference button, then "Convert image…" in its window.
xdotool mousemove --sync $((wx + 265)) $((wy + 17)) click 1
sleep 1
xdotool mousemove --sync $((wx + 340)) $((wy + 316)) click 1
dialog=""
for _ in $(seq 1 50); do
  # The file dialog's top-level window (GTK also makes a small hidden one).
  dialog="$(xwininfo -root -tree 2>/dev/null |
    awk '/\("quillmere" "Quillmere"\)/{ if (match($0, /\) +[0-9]+x/)) { w = substr($0, RSTART + 1, RLENGTH - 2) + 0; if (w > 200) {print $1; exit} } }')"
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { echo "FAIL: no file dialog"; import -window root "$shot"; finish; exit 1; }
sleep 1
xdotool windowfocus --sync "$dialog"
sleep 0.3
# The first "/" opens the dialog's location field; the rest goes into it.
xdotool type "/"
sleep 0.8
xdotool type --delay 40 "${out#/}/photo.jpg"
sleep 0.5
xdotool key Return

# The preview lies over the canvas in the middle column: wait until it shows
# the photo's colours there.
middle_x=$((wx + ww / 2 - 100))
middle_y=$((wy + wh / 2 - 80))
preview=0
for _ in $(seq 1 100); do
  sleep 0.3
  # Not while the file dialog is still up.
  xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable && continue
  import -window root "$out/workshop.png" || continue
  # The standard deviation of the middle: near zero on the empty canvas.
  spread="$(convert "$out/workshop.png" -crop "200x160+$middle_x+$middle_y" +repage -colorspace gray \
    -format '%[fx:int(standard_deviation*1000)]' info:)"
  if [ "${spread:-0}" -gt 15 ]; then preview=1; break; fi
done
cp "$out/workshop.png" "$shot"
[ "$preview" = 1 ] || { echo "FAIL: no preview appeared over the canvas"; cat "$out/stderr"; finish; exit 1; }
echo "preview shown (spread $spread)"
sleep 1

# Apply: the second button at the bottom of the right-hand column.
xdotool mousemove --sync $((wx + ww - 409)) $((wy + wh - 25)) click 1
park
# A slow machine (or a sanitizer build) takes a while to render the result.
after_apply=0
for _ in $(seq 1 30); do
  import -window root "$out/applied.png" || { echo "FAIL: screenshot"; finish; exit 1; }
  after_apply="$(changed "$out/before.png" "$out/applied.png")"
  [ "$after_apply" -gt 1000 ] && break
  sleep 1
done
echo "$after_apply pixels changed by the apply"
[ "$after_apply" -gt 1000 ] || { echo "FAIL: the apply changed nothing on screen"; finish; exit 1; }
# The workshop closes and the canvas settles before the undo.
sleep 1

xdotool windowfocus --sync "$main_window"
xdotool key ctrl+z
park
after_undo=$after_apply
for _ in $(seq 1 30); do
  import -window root "$out/undone.png" || { echo "FAIL: screenshot"; finish; exit 1; }
  after_undo="$(changed "$out/before.png" "$out/undone.png")"
  [ "$after_undo" -lt 50 ] && break
  sleep 1
done
echo "$after_undo pixels differ from the start after one undo"
finish
[ "$after_undo" -lt 50 ] || { echo "FAIL: one undo did not remove the converted layer"; exit 1; }
echo "screenshot kept in $shot"
echo "PASS"
