#!/bin/bash
# Starts the real program under a virtual X server, draws a pencil stroke
# across the canvas with real pointer events, and checks on screenshots that
# the stroke's cells changed and nothing else did. The screenshot after the
# stroke is kept (the second argument). Exit 77 tells ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_session 100 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || { echo "FAIL: no window with a title ending in Quillmere"; cat "$out/stderr"; kill "$pid" 2>/dev/null; exit 1; }
# The stroke runs along one row through the middle of the canvas area.
y=$((wy + wh * 3 / 8))
x0=$((wx + ww * 2 / 5))
x1=$((x0 + 160))
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
sleep 2
import -window root "$out/before.png" || { echo "FAIL: screenshot"; kill "$pid"; exit 1; }
xdotool mousemove --sync "$x0" "$y"
sleep 0.3
xdotool mousedown 1
for x in $(seq "$x0" 8 "$x1"); do xdotool mousemove --sync "$x" "$y"; sleep 0.03; done
xdotool mouseup 1
# The pointer leaves the canvas so that its hover outline is gone again.
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
sleep 1
import -window root "$shot" || { echo "FAIL: screenshot"; kill "$pid"; exit 1; }
# The drawing now has unsaved changes, so a close request would only ask
# about them; closing is the smoke test's business.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
# Where the pixels differ: their bounding box and their count.
# The top bar's undo button and the status bar rightly change with an edit,
# and so does the glyph editor's count of the cells using the brush glyph in
# the right-hand column (280 points): only the rest of the window is compared.
convert "$out/before.png" "$shot" -compose difference -composite -colorspace gray -threshold 0 \
  -fill black -draw "rectangle 0,0 $((wx + ww)),$((wy + 40))" \
  -draw "rectangle $((wx + ww - 280)),0 $((wx + ww + 100)),$((wy + wh + 100))" \
  -draw "rectangle 0,$((wy + wh - 32)) $((wx + ww)),$((wy + wh + 100))" "$out/diff.png"
changed="$(convert "$out/diff.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
box="$(convert "$out/diff.png" -format '%@' info:)"
echo "stroke from $x0 to $x1 at $y; $changed pixels changed in $box"
[ "$changed" -gt 0 ] || { echo "FAIL: the stroke changed nothing"; exit 1; }
read -r bw bh bx by <<<"$(sed 's/[x+]/ /g' <<<"$box")"
# Cells are at most 32 points here: every change lies in the stroke's row of
# cells, from the first cell to the last.
slack=32
[ "$bx" -ge $((x0 - slack)) ] && [ $((bx + bw)) -le $((x1 + slack)) ] || { echo "FAIL: changes outside the stroke's columns"; exit 1; }
[ "$by" -ge $((y - slack)) ] && [ $((by + bh)) -le $((y + slack)) ] || { echo "FAIL: changes outside the stroke's row"; exit 1; }
[ "$bw" -ge $((x1 - x0 - slack)) ] || { echo "FAIL: the stroke's cells did not all change ($bw wide)"; exit 1; }
# Each stretch of 8 pixels along the stroke holds a change.
for x in $(seq "$x0" 8 $((x1 - 8))); do
  column="$(convert "$out/diff.png" -crop "8x$((2 * slack))+$x+$((y - slack))" +repage -format '%[fx:maxima.r]' info:)"
  [ "$column" != 0 ] || { echo "FAIL: no change at x=$x"; exit 1; }
done
echo "screenshot kept in $shot"
echo "PASS"
