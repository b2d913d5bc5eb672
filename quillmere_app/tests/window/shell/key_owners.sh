#!/bin/bash
# Real keys under a virtual X server, checked in the saved drawing:
# 1. Escape during a canvas-resize drag with a floating paste keeps the paste
#    and the canvas size (the drag is cancelled, the paste is set down by the
#    save).
# 2. While the text tool types, Enter, the arrows, Backspace, Home, End and
#    Escape belong to the typing.
# Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 240 xwininfo xdotool import convert -- "$@"
program="$1"
private_folder
state_report_on
export QUILLMERE_NO_MESSAGE_BOX=1
fail() { echo "FAIL: $*"; show_report; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }

# An 8 x 4 drawing in a 2 x 2 font that holds A, B, C, D, E and x; an A at (0, 0).
write_drawing() {
  {
    echo "quillmere 1"
    echo "canvas 8 4"
    echo "palette 16"
    for _ in $(seq 1 16); do echo "  ffffff"; done
    echo "font 2 2 6"
    echo "glyph 0 U+0041"; echo "  #."; echo "  .#"
    echo "glyph 1 U+0042"; echo "  ##"; echo "  .."
    echo "glyph 2 U+0043"; echo "  .."; echo "  ##"
    echo "glyph 3 U+0044"; echo "  #."; echo "  #."
    echo "glyph 4 U+0045"; echo "  .#"; echo "  #."
    echo "glyph 5 U+0078"; echo "  .#"; echo "  .#"
    echo "layers 1"
    echo "layer visible unlocked Layer 1"
    echo "frames 1"
    echo "frame 100"
    echo "tags 0"
    echo "cel 0 0"
    echo "  0:1:- . . . . . . ."
    echo "  . . . . . . . ."
    echo "  . . . . . . . ."
    echo "  . . . . . . . ."
  } >"$1"
}

start() {
  rm -f "$QUILLMERE_STATE_FILE"
  "$program" "$1" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  find_window "$pid" || fail "no window with a title ending in Quillmere"
  wait_state file "$1" || fail "the drawing was not opened"
  wait_state dialog none || fail "the opening never ended"
  wait_widget drawing || fail "the drawing is not on screen"
  park_pointer || fail "the window never saw the pointer"
  # F fits the drawing to the window (an opened drawing comes fitted); the
  # frame that sees the pointer move after it has handled it.
  xdotool key f
  park_pointer || fail "the window never saw the pointer"
  find_widget drawing || fail "the drawing is not on screen"
  dx0=$rx; dy0=$ry; dx1=$((rx + rw)); dy1=$((ry + rh))
  cell_w=$((rw / 8)); cell_h=$((rh / 4))
  echo "drawing at ${dx0},${dy0} to ${dx1},${dy1}, cells ${cell_w}x${cell_h}"
}

stop() {
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

save() {
  local before; before="$(stat -c %Y.%s "$1")"
  xdotool key ctrl+s
  wait_state saved yes || fail "Ctrl+S saved nothing"
  for _ in $(seq 1 300); do
    [ "$(stat -c %Y.%s "$1")" != "$before" ] && [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "the file was not written"
}

# Sends a key group and waits until the typing cursor stands where the
# group leaves it: the next group must not reach the program in the frame
# that handles this one (another change, such as the backup being written,
# says nothing about the keys).
keys_handled() {
  # shellcheck disable=SC2086
  xdotool key --delay 200 $1
  wait_state typing "$2" 30 || fail "after the keys $1 the typing cursor is not at $2"
  echo "after $1: typing $2 from frame $(report_since typing)"
}

rows_of() {
  awk '
    function hex(t,   i, n) { n = 0; for (i = 1; i <= length(t); i++) n = n * 16 + index("0123456789ABCDEF", substr(t, i, 1)) - 1; return n }
    /^glyph /{split($3, u, "+"); chars[$2] = sprintf("%c", hex(u[2]))}
    /^cel 0 0/{cel = 1; next}
    cel && /^  /{
      line = ""
      for (i = 1; i <= NF; i++) {split($i, p, ":"); line = line ((p[1] == "." || p[1] == "-") ? "." : chars[p[1]])}
      print line; if (++n == 4) exit; next
    }
  ' "$1"
}

# A digest of the band under the drawing, where a selection's toolbar sits:
# the selection's own moving outline stays out of it, and a floating paste
# adds its outline and the set-down buttons there.
status=0

# 1. Escape during a resize drag.
drawing="$out/resize.quillmere"
write_drawing "$drawing"
start "$drawing"
xdotool key ctrl+a
wait_state selection yes || fail "Ctrl+A selected nothing"
# Copy and paste go through the system clipboard.
xdotool key ctrl+c
# The keyboard cursor comes up near the middle of the canvas; the paste
# lands there.
xdotool key Right
xdotool key ctrl+v
wait_state floating-paste yes || fail "the paste never showed"
wait_widget "Resize handle right" || fail "no right resize handle"
hx=$cx
hy=$cy
move_pointer "$hx" "$hy" || fail "the window never saw the pointer"
# The press and the first move in one go: they reach the program in one
# frame, and the drag must still start on the handle.
xdotool mousedown 1 mousemove $((hx + cell_w / 3)) "$hy"
for step in 2 3 4 5 6; do
  move_pointer $((hx + step * cell_w / 3)) "$hy" || fail "the window never saw the pointer"
done
wait_widget "Resize handle right" dragging || fail "the drag did not start on the handle"
xdotool key Escape
move_pointer $((hx + 3 * cell_w)) "$hy" || fail "the window never saw the pointer"
xdotool mouseup 1
park_pointer || fail "the window never saw the pointer"
save "$drawing"
stop
canvas="$(awk '/^canvas /{print $2 "x" $3; exit}' "$drawing")"
rows="$(rows_of "$drawing" | tr '\n' ' ')"
echo "after the cancelled resize: canvas $canvas, rows: $rows"
[ "$canvas" = "8x4" ] || { echo "FAIL: Escape did not cancel the resize"; status=1; }
pasted="$(tr -cd A <<<"$rows" | wc -c)"
[ "${rows:0:1}" = A ] && [ "$pasted" -eq 2 ] || { echo "FAIL: the floating paste was lost"; status=1; }

# 2. Typing keys.
drawing="$out/typing.quillmere"
write_drawing "$drawing"
start "$drawing"
xdotool key t
wait_state tool text || fail "T did not take the text tool"
move_pointer $((dx0 + cell_w + cell_w / 2)) $((dy0 + cell_h / 2)) || fail "the window never saw the pointer"
xdotool click 1
wait_state typing 1,0 || fail "the click started no typing in the second cell"
park_pointer || fail "the window never saw the pointer"
# AB, a new line under the start, CD; Left and Backspace erase the C; Up and
# End go past the B, where x is typed; Home and Down come back under the A,
# where E is typed; after Escape, B is the pencil's key, not a letter.
# One key group a frame: an arrow in a frame that also typed text is not a
# cursor move. Each line: where the typing cursor is after the keys.
while read -r at keys; do
  keys_handled "$keys" "$at"
done <<'KEYS'
3,0 shift+a shift+b
1,1 Return
3,1 shift+c shift+d
2,1 Left
1,1 BackSpace
1,0 Up
3,0 End
4,0 x
1,0 Home
1,1 Down
2,1 shift+e
no Escape
KEYS
wait_state typing no || fail "Escape did not end the typing"
# B after it changes nothing that the report shows: the frame that sees the
# pointer move after it has handled it.
xdotool key shift+b
park_pointer || fail "the window never saw the pointer"
save "$drawing"
stop
rows="$(rows_of "$drawing" | tr '\n' ' ')"
echo "after typing: rows: $rows"
[ "$rows" = "AABx.... .ED..... ........ ........ " ] || { echo "FAIL: the typing keys did not reach the typing"; status=1; }

[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
