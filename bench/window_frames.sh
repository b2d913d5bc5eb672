#!/bin/bash
# Frame times of the real window under a virtual X server (software OpenGL)
# while a large drawing is worked on: for each action, the longest frame
# drawn in the seconds after it and the number of frames.
#   bench/window_frames.sh PROGRAM MAKE_DRAWING [large|moving|reopen]
# large: fit the view (1/4), zoom in and out between 1/2 and 1/4, a new
#        layer, a fill of its million cells, undo, redo, a pencil stroke.
# moving: play the animation for four seconds.
# reopen: over the large drawing, Ctrl+O of another of its size, then of
#         one of another size, each chosen in the file dialog: all frames,
#         then those from the choice on.
# With QUILLMERE_FRAMES_SHOTS set to a folder, a screenshot after each action.
set -u
program="$(realpath "$1")"
maker="$(realpath "$2")"
kind="${3:-large}"
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
if [ "${QUILLMERE_FRAMES_INNER:-}" != 1 ]; then
  export QUILLMERE_FRAMES_INNER=1
  exec timeout 600 "$(dirname "$(realpath "$0")")/../quillmere_app/tests/window/virtual_x.sh" 1400x900x24 "$0" "$@"
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export XDG_CONFIG_HOME="$out/config"
unset APPDATA
export QUILLMERE_FRAME_TIME_FILE="$out/times"
if [ "$kind" = reopen ]; then
  "$maker" large "$out/$kind.quillmere" || exit 1
  "$maker" large "$out/second.quillmere" || exit 1
  "$maker" narrow "$out/narrow.quillmere" || exit 1
else
  "$maker" "$kind" "$out/$kind.quillmere" || exit 1
fi
"$program" "$out/$kind.quillmere" >"$out/stdout" 2>"$out/stderr" &
pid=$!
window_id=""
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: program exited early"; cat "$out/stderr"; exit 1; }
  window_id="$(xwininfo -root -tree 2>/dev/null | awk -v k="$kind" '$0 ~ "\"" k "[^\"]*Quillmere\"" {print $1; exit}')"
  [ -n "$window_id" ] && break
  sleep 0.1
done
[ -n "$window_id" ] || { echo "FAIL: the drawing never opened"; kill "$pid"; exit 1; }
info="$(xwininfo -id "$window_id")"
wx="$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")"
wy="$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")"
ww="$(awk '/Width:/{print $2}' <<<"$info")"
wh="$(awk '/Height:/{print $2}' <<<"$info")"
cx=$((wx + ww * 2 / 5))
cy=$((wy + wh * 3 / 8))
# Waits until no frame has been drawn for a second.
settle() {
  local last=-1 now
  for _ in $(seq 1 200); do
    now="$(wc -l <"$out/times")"
    [ "$now" = "$last" ] && return
    last="$now"
    sleep 1
  done
}
# Runs an action and reports the frames drawn until the window is idle again.
measure() {
  local name="$1"
  shift
  local from
  from="$(wc -l <"$out/times")"
  "$@"
  sleep 0.5
  settle
  [ -n "${QUILLMERE_FRAMES_SHOTS:-}" ] && import -window root "$QUILLMERE_FRAMES_SHOTS/$(tr -c "a-z0-9\n" _ <<<"$name").png"
  tail -n +"$((from + 1))" "$out/times" |
    awk -v n="$name" '{ if ($1 > m) m = $1; c++ } END { printf "%-12s longest frame %7.1f ms over %d frames\n", n, m, c }'
}
key() { xdotool key --window "$window_id" "$@"; }
stroke() {
  xdotool mousemove --sync "$cx" "$cy"
  xdotool mousedown 1
  for x in $(seq "$cx" 6 $((cx + 240))); do xdotool mousemove "$x" "$((cy + (x - cx) / 4))"; sleep 0.01; done
  xdotool mouseup 1
  xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
}
stroke_rate() {
  local from to
  from="$(wc -l <"$out/times")"
  local t0 t1
  t0="$(date +%s.%N)"
  stroke
  t1="$(date +%s.%N)"
  to="$(wc -l <"$out/times")"
  sed -n "$((from + 1)),${to}p" "$out/times" | sort -n |
    awk -v a="$t0" -v b="$t1" '{ v[NR] = $1 } END { printf "%-12s %5.1f frames a second while drawing, median %.1f ms, longest %.1f ms\n", "stroke", NR / (b - a), v[int((NR + 1) / 2)], v[NR] }'
}
fill_click() {
  key g
  xdotool mousemove --sync "$cx" "$cy" click 1
  xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
}
# Chooses the file in the open dialog, through its location field.
open_file() {
  local dialog=""
  chosen_at=0
  # The focus the last dialog took goes back to the window.
  xdotool windowfocus --sync "$window_id"
  key ctrl+o
  for _ in $(seq 1 100); do
    dialog="$(xdotool search --name '^(Open|Ouvrir)$' 2>/dev/null | head -1)"
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || { echo "FAIL: no file dialog"; return; }
  sleep 0.5
  xdotool windowfocus --sync "$dialog" key ctrl+l
  xdotool type --delay 5 "$1"
  chosen_at="$(wc -l <"$out/times")"
  xdotool key Return
  sleep 2
}
# The frames from the choice on: the opening without the dialog's own.
after_choice() {
  tail -n +"$((chosen_at + 1))" "$out/times" |
    awk -v n="$1" '{ if ($1 > m) m = $1; c++ } END { printf "%-12s longest frame %7.1f ms over %d frames from the choice on\n", n, m, c }'
}
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
settle
head -c 0 /dev/null
echo "opened: $(wc -l <"$out/times") frames, longest $(sort -n "$out/times" | tail -1) ms"
if [ "$kind" = large ]; then
  measure "fit" key f
  measure "zoom 1/2" key equal
  measure "zoom 1/4" key minus
  measure "zoom 1/2" key equal
  measure "zoom 1/4" key minus
  # The new layer goes above the top one, so that its fill shows.
  for _ in $(seq 1 8); do key Prior; done
  settle
  measure "new layer" key shift+n
  measure "fill" fill_click
  measure "undo" key ctrl+z
  measure "redo" key ctrl+y
  key b 3
  sleep 0.5
  settle
  stroke_rate
  measure "stroke end" true
elif [ "$kind" = reopen ]; then
  measure "open same" open_file "$out/second.quillmere"
  after_choice "open same"
  measure "open other" open_file "$out/narrow.quillmere"
  after_choice "open other"
else
  from="$(wc -l <"$out/times")"
  key shift+space
  sleep 4
  key shift+space
  tail -n +"$((from + 1))" "$out/times" | sort -n |
    awk '{ v[NR] = $1 } END { printf "playing      %d frames in 4 s, median %.1f ms, longest %.1f ms\n", NR, v[int((NR + 1) / 2)], v[NR] }'
fi
kill -KILL "$pid"
wait "$pid" 2>/dev/null
exit 0
