#!/bin/bash
# Starts the real program under a virtual X server, opens the fonts window,
# imports a TrueType font through the native file dialog (its path typed into
# the dialog), converts it again with other cells (the canvas shows them
# without further input), applies it, and checks that the drawing on the canvas changed
# and the font was kept in the library. The script waits on the program's
# state report and clicks where it says. The screenshot after Apply is kept
# (the second argument). Exit 77 tells ctest it was skipped.
set -u
program="$1"
shot="$2"
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
[ -f "$ttf" ] || { echo "SKIP: $ttf not installed (Debian package fonts-dejavu-core)"; exit 77; }
. "$(dirname "$0")/../x_session.sh"
x_session 110 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
state_report_on
mkdir -p "$out/pick"
cp "$ttf" "$out/pick/"
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $1"; kill -KILL "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || { echo "FAIL: no window with a title ending in Quillmere"; cat "$out/stderr"; kill "$pid" 2>/dev/null; exit 1; }
wait_widget drawing || fail "the drawing is not on screen"
before_drawing="$rw $rh"
find_panel central || fail "no central panel"
canvas="${pw}x${ph}+${px}+${py}"
move_pointer $((wx + ww / 2)) $((wy + wh / 2)) || fail "the window never saw the pointer"
import -window root "$out/before.png" || fail "screenshot"
xdotool key ctrl+t
wait_state fonts-window yes || fail "Ctrl+T opened no fonts window"
click_widget "Import…" || fail "no Import… button"
# The native dialog, titled "Import"; a loaded machine or the sanitizers can
# make it slow to come and the import slow to end.
wait_file_dialog Import || fail "no file dialog came"
give_file_path "$dialog" "$out/pick/$(basename "$ttf")" || fail "the file dialog took no path"
library="$XDG_CONFIG_HOME/Quillmere/fonts/DejaVuSansMono.quillface"
wait_state library-fonts 1 || fail "the imported font is not in the library"
wait_state font-import no || fail "the import never ended"
[ -f "$library" ] || fail "no $library"
# Converted again with 9-pixel cells: one click on the cell width field
# types into it. Then, with no input at all, the canvas must show the new
# font, which arrives after the canvas of its frame was drawn.
import -window root "$out/converted.png" || fail "screenshot"
wait_widget "##cw" || fail "no cell width field"
move_pointer "$cx" "$cy" || fail "the window never saw the pointer"
xdotool click 1
move_pointer $((cx + 1)) "$cy" || fail "the window never saw the pointer"
xdotool type 9
xdotool key Return
for _ in $(seq 1 200); do
  head -c 40 "$library" | grep -q "^font 9 16" && break
  sleep 0.1
done
head -c 40 "$library" | grep -q "^font 9 16" || fail "the font was not converted again with 9-pixel cells"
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
echo "$reconverted pixels of the canvas changed with the new cells"
[ "$reconverted" -gt 1000 ] || fail "the canvas kept the old font after the conversion"
click_widget Apply || fail "no Apply button"
wait_state fonts-window no 30 >/dev/null
# The drawing is 25 rows of 8-pixel cells before and of 16-pixel cells after.
for _ in $(seq 1 300); do
  find_widget drawing && [ "$rw $rh" != "$before_drawing" ] && break
  sleep 0.1
done
[ "$rw $rh" != "$before_drawing" ] || fail "the drawing kept its size on screen ($rw x $rh)"
move_pointer $((wx + ww / 2 + 1)) $((wy + wh / 2)) || fail "the window never saw the pointer"
import -window root "$shot" || fail "screenshot"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
head -c 12 "$library" | grep -q "quillface 1" || fail "the library file is not a font file"
convert "$out/before.png" -crop "$canvas" +repage "$out/a.png"
convert "$shot" -crop "$canvas" +repage "$out/b.png"
convert "$out/a.png" "$out/b.png" -compose difference -composite -colorspace gray -threshold 0 "$out/diff.png"
changed="$(convert "$out/diff.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
echo "$changed pixels of the canvas changed; the drawing went from $before_drawing to $rw $rh pixels"
[ "$changed" -gt 1000 ] || fail "the canvas did not change"
echo "screenshot kept in $shot"
echo "PASS"
