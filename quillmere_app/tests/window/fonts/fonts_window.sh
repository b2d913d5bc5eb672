#!/bin/bash
# Starts the real program under a virtual X server, opens the fonts window,
# imports a TrueType font through the native file dialog, converts it again
# with other cells (the canvas shows them without further input), applies it, and
# checks that the drawing on the canvas changed and the font was kept in the
# library. The screenshot after Apply is kept (the second argument). Exit 77
# tells ctest it was skipped.
set -u
program="$1"
shot="$2"
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
[ -f "$ttf" ] || { echo "SKIP: $ttf not installed"; exit 77; }
. "$(dirname "$0")/../x_session.sh"
x_session 110 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
# The file dialog opens in a folder that holds the one font.
mkdir -p "$out/pick" "$XDG_CONFIG_HOME/Quillmere"
cp "$ttf" "$out/pick/"
printf 'quillmere-preferences 1\nlast-dir %s\n' "$out/pick" >"$XDG_CONFIG_HOME/Quillmere/preferences.txt"
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $1"; kill -KILL "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || { echo "FAIL: no window with a title ending in Quillmere"; cat "$out/stderr"; kill "$pid" 2>/dev/null; exit 1; }
# The canvas: left of the right-hand column, between the bars.
canvas="$((ww - 380))x$((wh - 300))+$((wx + 60))+$((wy + 120))"
xdotool mousemove --sync $((wx + ww / 2)) $((wy + wh / 2))
sleep 1.5
import -window root "$out/before.png" || fail "screenshot"
xdotool key ctrl+t
sleep 1
# Import…: the first button of the fonts window's bottom row.
xdotool mousemove --sync $((wx + ww - 256)) $((wy + wh - 52)) click 1
# The native dialog, titled "Import", lists the one font first; a loaded
# machine or the sanitizers can make it slow to come and the import slow to end.
dialog=""
for _ in $(seq 1 100); do
  dialog="$(xdotool search --onlyvisible --name '^Import$' 2>/dev/null | head -1)"
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "no file dialog came"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The dialog fills its list on its own time: a double click that found no row
# yet is given again, until the dialog has gone.
for _ in $(seq 1 20); do
  sleep 1
  xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || break
  xdotool mousemove --sync $((X + 255)) $((Y + 83)) click --repeat 2 --delay 80 1
done
library="$XDG_CONFIG_HOME/Quillmere/fonts/DejaVuSansMono.quillface"
for _ in $(seq 1 200); do
  [ -f "$library" ] && break
  sleep 0.2
done
[ -f "$library" ] || fail "the imported font is not in the library"
sleep 1
# Converted again with 9-pixel cells: one click on the cell width field
# types into it. Then, with no input at all, the canvas must show the new
# font, which arrives after the canvas of its frame was drawn.
import -window root "$out/converted.png" || fail "screenshot"
xdotool mousemove --sync $((wx + ww - 218)) $((wy + wh - 245)) click 1
sleep 0.3
xdotool type 9
xdotool key Return
for _ in $(seq 1 200); do
  head -c 40 "$library" | grep -q "^font 9 16" && break
  sleep 0.1
done
head -c 40 "$library" | grep -q "^font 9 16" || fail "the font was not converted again with 9-pixel cells"
written="$(cat "$QUILLMERE_FRAME_COUNT_FILE")"
reconverted=0
for _ in $(seq 1 20); do
  import -window root "$out/again.png" || fail "screenshot"
  convert "$out/converted.png" -crop "$canvas" +repage "$out/c.png"
  convert "$out/again.png" -crop "$canvas" +repage "$out/d.png"
  reconverted="$(convert "$out/c.png" "$out/d.png" -compose difference -composite -colorspace gray -threshold 0 \
    -format '%[fx:int(mean*w*h+0.5)]' info:)"
  [ "$reconverted" -gt 1000 ] && break
  sleep 0.1
done
echo "$reconverted pixels of the canvas changed with the new cells; frame $written when the file was written, $(cat "$QUILLMERE_FRAME_COUNT_FILE") now"
[ "$reconverted" -gt 1000 ] || fail "the canvas kept the old font after the conversion"
# Apply: the second button from the right.
xdotool mousemove --sync $((wx + ww - 59)) $((wy + wh - 52)) click 1
sleep 1.5
xdotool mousemove --sync $((wx + ww / 2)) $((wy + wh / 2))
sleep 1
import -window root "$shot" || fail "screenshot"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
head -c 12 "$XDG_CONFIG_HOME/Quillmere/fonts/DejaVuSansMono.quillface" | grep -q "quillface 1" || fail "the library file is not a font file"
convert "$out/before.png" -crop "$canvas" +repage "$out/a.png"
convert "$shot" -crop "$canvas" +repage "$out/b.png"
convert "$out/a.png" "$out/b.png" -compose difference -composite -colorspace gray -threshold 0 "$out/diff.png"
changed="$(convert "$out/diff.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
echo "$changed pixels of the canvas changed"
# The drawing is 25 rows of 8-pixel cells before and of 16-pixel cells after.
[ "$changed" -gt 1000 ] || fail "the canvas did not change"
echo "screenshot kept in $shot"
echo "PASS"
