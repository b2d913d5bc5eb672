#!/bin/bash
# The fonts window's row menu with real clicks under a virtual X server: the
# arrow keys select the one library font, a right click on its row opens the
# menu over the window, "Delete" and the confirmation delete its file. Then
# Enter under a dialog leaves the window open and the drawing as it was. The
# screenshot with the menu open is kept (the second argument). Exit 77 tells
# ctest it was skipped.
set -u
program="$1"
shot="$2"
. "$(dirname "$0")/../x_session.sh"
x_session 110 xwininfo xdotool import convert -- "$program" "$shot"
private_folder
export QUILLMERE_NO_MESSAGE_BOX=1
library="$XDG_CONFIG_HOME/Quillmere/fonts"
mkdir -p "$library"
cp "$(dirname "$0")/../../../../data/fonts/font8x8.quillface" "$library/Doomed.quillface"
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail() { echo "FAIL: $1"; cat "$out/stderr"; kill -KILL "$pid" 2>/dev/null; exit 1; }
find_window "$pid" || fail "no window with a title ending in Quillmere"
xdotool mousemove --sync $((wx + ww / 2)) $((wy + wh / 2))
# The canvas: left of the right-hand column, between the bars.
canvas="$((ww - 380))x$((wh - 300))+$((wx + 60))+$((wy + 120))"
# The fonts window on the right-hand side.
left=$((wx + ww - 340))
column="330x$((wh - 80))+$left+$((wy + 40))"

# Waits until the screenshot's fonts column holds the colour; sets rows to
# the screen rows where it spans more than 100 pixels.
wait_for_rows() {
  local colour="$1"
  rows=""
  for _ in $(seq 1 50); do
    import -window root "$out/shot.png" 2>/dev/null || { sleep 0.2; continue; }
    rows="$(convert "$out/shot.png" -crop "$column" +repage -fill white -opaque "$colour" -fill black +opaque white \
      -colorspace gray -scale "1x$((wh - 80))!" -depth 8 txt:- |
      awk -F'[,:() ]+' -v top=$((wy + 40)) 'NR > 1 && $(NF - 1) * 330 / 255 > 100 {print $2 + top}')"
    [ -n "$rows" ] && return 0
    sleep 0.2
  done
  return 1
}

# Waits until the program draws no more frames: it has handled its input.
settle() {
  local last="" now=""
  for _ in $(seq 1 100); do
    sleep 0.3
    now="$(cat "$QUILLMERE_FRAME_COUNT_FILE" 2>/dev/null)"
    [ -n "$now" ] && [ "$now" = "$last" ] && return 0
    last="$now"
  done
}

settle
import -window root "$out/start.png" || fail "screenshot"
xdotool key ctrl+t
settle
# The window opens with the drawing's row selected: its blue outline.
wait_for_rows '#58A6FF' || fail "the fonts window did not open"
# Down past the built-in fonts: the library's font, the last row, takes the
# outline once the program has taken every key and rests.
for _ in $(seq 1 16); do xdotool key Down; done
settle
wait_for_rows '#58A6FF' || fail "no row of the fonts window is selected"
row_top="$(head -1 <<<"$rows")"
row_bottom="$(tail -1 <<<"$rows")"
row_y=$(((row_top + row_bottom) / 2))
row_x=$((left + 120))
echo "the selected row spans screen rows $row_top to $row_bottom"

xdotool mousemove --sync "$row_x" "$row_y" click 3
# The menu stands where the pointer is, over the window: its fill runs down
# from there beside the pointer.
menu_top=""
menu_bottom=""
for _ in $(seq 1 50); do
  import -window root "$out/menu.png" 2>/dev/null || { sleep 0.2; continue; }
  read -r menu_top menu_bottom <<<"$(convert "$out/menu.png" -crop "1x300+$((row_x + 4))+$row_y" +repage txt:- |
    awk -F'[,:]' -v top="$row_y" 'NR > 1 { if ($0 ~ /#161B22/) { if (start == "") start = $2; end = $2 } else if (start != "") exit }
      END { if (start != "") print start + top, end + top }')"
  [ -n "$menu_top" ] && [ $((menu_bottom - menu_top)) -gt 40 ] && break
  menu_top=""
  sleep 0.2
done
cp "$out/menu.png" "$shot"
[ -n "$menu_top" ] || fail "no menu opened on the right click"
echo "the menu spans screen rows $menu_top to $menu_bottom"
# Rename, Export .quillface…, Delete: the third of three rows. It is
# clicked once it shows itself hovered.
item_y=$((menu_top + (menu_bottom - menu_top) * 5 / 6))
xdotool mousemove --sync "$((row_x + 30))" "$item_y"
for _ in $(seq 1 50); do
  import -window root "$out/hover.png" 2>/dev/null || { sleep 0.2; continue; }
  convert "$out/hover.png" -crop "1x1+$((row_x + 10))+$item_y" +repage txt:- | grep -q '#1C232C' && break
  sleep 0.2
done
xdotool click 1
# The question replaces the notice and the action row: Delete is the second
# button from the right, where Apply stands. The menu's row is taken once
# the question's text shows where the notice was empty.
asked=""
for _ in $(seq 1 50); do
  import -window root "$out/asked.png" 2>/dev/null || { sleep 0.2; continue; }
  lit="$(convert "$out/asked.png" -crop "330x28+$left+$((wy + wh - 100))" +repage -fuzz 10% -fill white -opaque '#E6EDF3' \
    -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:)"
  [ "${lit:-0}" -gt 20 ] && { asked=1; break; }
  sleep 0.2
done
[ -n "$asked" ] || fail "the menu's Delete asked nothing"
xdotool mousemove --sync $((wx + ww - 59)) $((wy + wh - 52)) click 1
for _ in $(seq 1 50); do
  [ -f "$library/Doomed.quillface" ] || break
  sleep 0.2
done
[ -f "$library/Doomed.quillface" ] && fail "the font's file is still there"
echo "the menu's Delete removed the font's file"

# Enter under a dialog belongs to the dialog: with VGA 8x16 tried and the
# settings dialog over the window, Enter neither applies the font nor closes
# the window, and Escape then gives the drawing its own font back.
for _ in $(seq 1 8); do xdotool key Down; done
settle
# The settings button at the right end of the top bar.
xdotool mousemove --sync $((wx + ww - 63)) $((wy + 17)) click 1
settle
xdotool key Return
settle
# Escape closes the dialog: the window is still there, its row still selected.
xdotool key Escape
settle
wait_for_rows '#58A6FF' || fail "Enter under the dialog closed the fonts window"
xdotool key Escape
settle
xdotool mousemove --sync $((wx + ww / 2)) $((wy + wh / 2))
settle
import -window root "$out/closed.png" || fail "screenshot"
convert "$out/start.png" -crop "$canvas" +repage "$out/a.png"
convert "$out/closed.png" -crop "$canvas" +repage "$out/b.png"
differ="$(convert "$out/a.png" "$out/b.png" -compose difference -composite -colorspace gray -threshold 0 \
  -format '%[fx:int(mean*w*h+0.5)]' info:)"
echo "$differ pixels of the canvas differ from the start after Enter under the dialog and Escape"
[ "$differ" -lt 50 ] || fail "Enter under the dialog applied the tried font"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
echo "screenshot kept in $shot"
echo "PASS"
