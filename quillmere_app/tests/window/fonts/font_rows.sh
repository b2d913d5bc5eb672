#!/bin/bash
# The fonts window's row menu with real clicks under a virtual X server: the
# arrow keys select the one library font, a right click on its row opens the
# menu over the window, "Delete" and the confirmation delete its file. Then
# Enter under a dialog leaves the window open and the drawing as it was. The
# script waits on the program's state report and clicks where it says. The
# screenshot with the menu open is kept (the second argument). Exit 77 tells
# ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_session 200 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
state_report_on
export QUILLMERE_NO_MESSAGE_BOX=1
library="$XDG_CONFIG_HOME/Quillmere/fonts"
mkdir -p "$library"
cp "$(dirname "$0")/../../../../data/fonts/font8x8.quillface" "$library/Doomed.quillface"
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $*"; show_report; cat "$out/stderr"; kill -KILL "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || fail "no window with a title ending in Quillmere"
wait_widget drawing || fail "the drawing is not on screen"
find_panel central || fail "no canvas panel"
canvas="${pw}x${ph}+${px}+${py}"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/start.png" || fail "screenshot"

xdotool key ctrl+t
wait_state fonts-window yes || fail "Ctrl+T opened no fonts window"
# The window opens with the drawing's row selected; Down past the built-in
# fonts reaches the library's font, the last row.
wait_widget "Document font" selected || fail "the drawing's own font is not the choice"
for _ in $(seq 1 16); do xdotool key Down; done
wait_widget Doomed selected || fail "the arrow keys did not select the library's font"
row_x=$cx
row_y=$cy
move_pointer "$row_x" "$row_y" || fail "the window never saw the pointer"
import -window root "$out/row.png" || fail "screenshot"
xdotool click 3
# Rename, Export .quillface…, Delete: the menu runs down from the pointer
# (moved left to stay inside the window), over the window.
wait_widget Rename enabled || fail "no menu opened on the right click"
menu_y=$ry
wait_widget Delete enabled || fail "the menu has no Delete"
echo "the menu's first entry at $rx,$menu_y; the pointer at $row_x,$row_y"
[ "$menu_y" -ge $((row_y - 2)) ] && [ "$menu_y" -le $((row_y + 40)) ] || fail "the menu does not stand where the pointer is"
import -window root "$shot" || fail "screenshot"
item="${rw}x${rh}+${rx}+${ry}"
shown="$(convert "$out/row.png" "$shot" -crop "$item" +repage -compose difference -composite -colorspace gray \
  -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:)"
[ "${shown:-0}" -gt 20 ] || fail "the menu's Delete is not drawn over the window"
click_widget Delete || fail "the menu's Delete could not be clicked"
# The question replaces the action row: its own Delete confirms.
wait_no_widget "Import…" || fail "the menu's Delete asked nothing"
click_widget Delete || fail "the question has no Delete"
wait_state library-fonts 0 || fail "the font stayed in the library"
[ -f "$library/Doomed.quillface" ] && fail "the font's file is still there"
echo "the menu's Delete removed the font's file"

# Enter under a dialog belongs to the dialog: with VGA 8×16 tried and the
# settings dialog over the window, Enter neither applies the font nor closes
# the window, and Escape then gives the drawing its own font back.
click_widget "VGA 8×16" idle || fail "no VGA 8×16 row"
wait_widget "VGA 8×16" selected || fail "the click did not select VGA 8×16"
click_widget Settings || fail "no Settings button"
wait_state dialog settings || fail "the settings dialog did not open"
xdotool key Return
park_pointer || fail "the window never saw the pointer"
[ "$(report_state fonts-window)" = yes ] || fail "Enter under the dialog closed the fonts window"
wait_widget "VGA 8×16" selected 5 || fail "Enter under the dialog changed the fonts window's choice"
xdotool key Escape
wait_state dialog none || fail "Escape did not close the settings dialog"
[ "$(report_state fonts-window)" = yes ] || fail "Escape under the dialog closed the fonts window"
wait_widget "VGA 8×16" selected 5 || fail "the fonts window lost its choice under the dialog"
xdotool key Escape
wait_state fonts-window no || fail "Escape did not close the fonts window"
park_pointer || fail "the window never saw the pointer"
import -window root "$out/closed.png" || fail "screenshot"
differ="$(convert "$out/start.png" "$out/closed.png" -crop "$canvas" +repage -compose difference -composite \
  -colorspace gray -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:)"
echo "$differ pixels of the canvas differ from the start after Enter under the dialog and Escape"
[ "$differ" -lt 50 ] || fail "Enter under the dialog applied the tried font"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
echo "screenshot kept in $shot"
echo "PASS"
