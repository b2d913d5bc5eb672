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
x_session 120 xwininfo xdotool import convert -- "$@"
program="$1"
private_folder
export QUILLMERE_NO_MESSAGE_BOX=1
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }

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
  "$program" "$1" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  find_window "$pid" || fail "no window with a title ending in Quillmere"
  xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
  sleep 2
  # The drawing fitted to the canvas, so that its cells are large.
  xdotool key f
  sleep 1
}

stop() {
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

# The drawing's rectangle on screen: the run of the drawing's own fill
# (22, 27, 34) through a point near the middle of the canvas area, across
# and down.
run_through() {  # the pixel list of one line, the offset inside it
  awk -F'[,:]' -v at="$2" -v axis="$3" '
    {v = (axis == "x") ? $1 : $2; fill[v] = ($0 ~ /#161B22/)}
    END {
      if (!fill[at]) exit
      lo = at; while (fill[lo - 1]) lo--
      hi = at; while (fill[hi + 1]) hi++
      print lo, hi
    }' <<<"$1"
}
find_drawing() {
  import -window root "$out/shot.png" || fail "screenshot"
  [ -n "${KEEP:-}" ] && cp "$out/shot.png" "$KEEP/"
  local mx=$((ww * 47 / 100)) my=$((wh * 45 / 100))
  read -r dx0 dx1 <<<"$(run_through "$(convert "$out/shot.png" -crop "${ww}x1+${wx}+$((wy + my))" +repage txt:-)" "$mx" x)"
  read -r dy0 dy1 <<<"$(run_through "$(convert "$out/shot.png" -crop "1x${wh}+$((wx + mx))+${wy}" +repage txt:-)" "$my" y)"
  [ -n "${dx0:-}" ] && [ -n "${dy0:-}" ] || fail "the drawing is not on screen"
  dx0=$((wx + dx0)); dx1=$((wx + dx1 + 1)); dy0=$((wy + dy0)); dy1=$((wy + dy1 + 1))
  cell_w=$(((dx1 - dx0) / 8)); cell_h=$(((dy1 - dy0) / 4))
  echo "drawing at ${dx0},${dy0} to ${dx1},${dy1}, cells ${cell_w}x${cell_h}"
}

# Saves with Ctrl+S and waits for the file to change (30 s at most).
save() {
  local before; before="$(stat -c %Y.%s "$1")"
  xdotool key ctrl+s
  for _ in $(seq 1 150); do
    [ "$(stat -c %Y.%s "$1")" != "$before" ] && [ -s "$1" ] && break
    sleep 0.2
  done
  sleep 0.5
}

# The characters of the saved drawing's rows, "." for an empty cell.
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
band_under_drawing() {
  import -window root png:- 2>/dev/null |
    convert png:- -crop "$((dx1 - dx0))x$((cell_h))+${dx0}+$((dy1 + 15))" +repage rgb:- | md5sum
}

# The band's digest once two looks 0.3 s apart agree (10 s at most).
settled_band() {
  local last="" now=""
  for _ in $(seq 1 33); do
    now="$(band_under_drawing)"
    [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.3
  done
  echo "$now"
}

# Returns once the floating paste shows under the drawing (30 s at most): a
# loaded machine can take seconds to bring the clipboard back.
paste_showing() {
  for _ in $(seq 1 100); do
    [ "$(band_under_drawing)" != "$1" ] && { sleep 0.5; return 0; }
    sleep 0.3
  done
  fail "the paste never showed"
}

status=0

# 1. Escape during a resize drag.
drawing="$out/resize.quillmere"
write_drawing "$drawing"
start "$drawing"
find_drawing
# Copy and paste go through the system clipboard: generous waits, for
# builds with the sanitizers.
xdotool key ctrl+a ctrl+c
sleep 2
# The keyboard cursor comes up near the middle of the canvas; the paste
# lands there. A loaded machine can take seconds to bring it back.
xdotool key Right
before="$(settled_band)"
xdotool key ctrl+v
paste_showing "$before"
hy=$(((dy0 + dy1) / 2))
hx=$((dx1 + 9))
xdotool mousemove --sync "$hx" "$hy"
sleep 0.3
# The press and the first move in one go: they reach the program in one
# frame, and the drag must still start on the handle.
xdotool mousedown 1 mousemove $((hx + cell_w / 3)) "$hy"
for step in 2 3 4 5 6; do xdotool mousemove --sync $((hx + step * cell_w / 3)) "$hy"; sleep 0.05; done
xdotool key Escape
sleep 0.2
xdotool mousemove --sync $((hx + 3 * cell_w)) "$hy"
sleep 0.2
xdotool mouseup 1
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
sleep 0.5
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
find_drawing
xdotool key t
sleep 0.3
xdotool mousemove --sync $((dx0 + cell_w + cell_w / 2)) $((dy0 + cell_h / 2))
sleep 0.2
xdotool click 1
sleep 0.3
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
sleep 0.3
# AB, a new line under the start, CD; Left and Backspace erase the C; Up and
# End go past the B, where x is typed; Home and Down come back under the A,
# where E is typed; after Escape, B is the pencil's key, not a letter.
for keys in "shift+a shift+b" Return "shift+c shift+d" Left BackSpace Up End x Home Down shift+e Escape shift+b; do
  # shellcheck disable=SC2086
  # One key group a frame: an arrow in a frame that also typed text is not a
  # cursor move.
  xdotool key --delay 200 $keys
  sleep 0.6
done
sleep 0.3
save "$drawing"
stop
rows="$(rows_of "$drawing" | tr '\n' ' ')"
echo "after typing: rows: $rows"
[ "$rows" = "AABx.... .ED..... ........ ........ " ] || { echo "FAIL: the typing keys did not reach the typing"; status=1; }

[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
