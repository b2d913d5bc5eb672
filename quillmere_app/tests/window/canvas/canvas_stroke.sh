#!/bin/bash
# Starts the real program under a virtual X server, draws a pencil stroke
# across the drawing with real pointer events where the program's state
# report says the drawing is, and checks on screenshots that the stroke's
# cells changed and nothing else did. The screenshot after the
# stroke is kept (the second argument). Exit 77 tells ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_session 100 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
state_report_on
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $1"; kill -KILL "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || { echo "FAIL: no window with a title ending in Quillmere"; cat "$out/stderr"; kill "$pid" 2>/dev/null; exit 1; }
wait_widget drawing || fail "the drawing is not on screen"
# The stroke runs along one row through the middle of the drawing, from the
# middle of a cell, over twenty cells.
read -r cols rows <<<"${widget_value/x/ }"
cell_w=$((rw / cols))
cell_h=$((rh / rows))
y=$((ry + rows / 2 * cell_h + cell_h / 2))
x0=$((rx + cols / 4 * cell_w + cell_w / 2))
x1=$((x0 + 20 * cell_w))
find_panel central || fail "no canvas panel"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/before.png" || fail "screenshot"
move_pointer "$x0" "$y" || fail "the window never saw the pointer"
xdotool mousedown 1
for x in $(seq "$x0" 4 "$x1"); do move_pointer "$x" "$y" || fail "the window never saw the pointer"; done
xdotool mouseup 1
wait_state undo 1 || fail "the stroke left no step to undo"
# The pointer leaves the canvas so that its hover outline is gone again.
park_pointer || fail "the window never saw the pointer"
import -window root "$shot" || fail "screenshot"
# The drawing now has unsaved changes, so a close request would only ask
# about them; closing is the smoke test's business.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
# Where the pixels of the canvas panel differ: their bounding box and their
# count. The bars and columns around it rightly change with an edit (the undo
# button, the status bar, the glyph's count of uses); the canvas itself may
# change only along the stroke.
convert "$out/before.png" "$shot" -compose difference -composite -colorspace gray -threshold 0 \
  -fill black -draw "rectangle 0,0 $((px - 1)),$((wy + wh + 100))" \
  -draw "rectangle $((px + pw)),0 $((wx + ww + 100)),$((wy + wh + 100))" \
  -draw "rectangle 0,0 $((wx + ww + 100)),$((py - 1))" \
  -draw "rectangle 0,$((py + ph)) $((wx + ww + 100)),$((wy + wh + 100))" "$out/diff.png"
changed="$(convert "$out/diff.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
box="$(convert "$out/diff.png" -format '%@' info:)"
echo "stroke from $x0 to $x1 at $y; $changed pixels changed in $box"
[ "$changed" -gt 0 ] || { echo "FAIL: the stroke changed nothing"; exit 1; }
echo "cells ${cell_w}x${cell_h}"
read -r bw bh bx by <<<"$(sed 's/[x+]/ /g' <<<"$box")"
# Every change lies in the stroke's row of cells, from the first cell to the last.
slack=$((cell_w > cell_h ? cell_w : cell_h))
[ "$bx" -ge $((x0 - slack)) ] && [ $((bx + bw)) -le $((x1 + slack)) ] || { echo "FAIL: changes outside the stroke's columns"; exit 1; }
[ "$by" -ge $((y - slack)) ] && [ $((by + bh)) -le $((y + slack)) ] || { echo "FAIL: changes outside the stroke's row"; exit 1; }
[ "$bw" -ge $((x1 - x0 - slack)) ] || { echo "FAIL: the stroke's cells did not all change ($bw wide)"; exit 1; }
# Each cell along the stroke holds a change.
for x in $(seq "$x0" "$cell_w" $((x1 - cell_w))); do
  column="$(convert "$out/diff.png" -crop "${cell_w}x$((2 * slack))+$x+$((y - slack))" +repage -format '%[fx:maxima.r]' info:)"
  [ "$column" != 0 ] || { echo "FAIL: no change at x=$x"; exit 1; }
done
echo "screenshot kept in $shot"
echo "PASS"
