#!/bin/bash
# The real program started on a large drawing (1024 x 1024 cells in eight
# layers, made by the generator): its window shows and keeps drawing while
# the drawing opens, and the drawing is then shown fitted into the canvas.
# The times are generous bounds for a loaded machine, not measures of speed.
# Usage: large_start.sh PROGRAM GENERATOR. Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 150 xwininfo xdotool import convert -- "$@"
program="$1"
generator="$2"
private_folder
export QUILLMERE_NO_MESSAGE_BOX=1
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
frames() { cat "$out/frames" 2>/dev/null || echo 0; }

"$generator" "$out/big.quillmere" 1024 || fail "the generator wrote no drawing"
"$generator" "$out/small.quillmere" 100 || fail "the generator wrote no drawing"

# Starts the program on $1 and follows it until its title names the drawing
# ($2): sets shown_ms (start to the first frame drawn), opening_frames (the
# frames drawn while the title still said Untitled) and window_id.
follow_start() {
  local start title seen_untitled=""
  rm -f "$out/frames"
  start="$(now_ms)"
  "$program" "$1" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  shown_ms=""
  opening_frames=0
  window_id=""
  for _ in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while opening"
    [ -z "$shown_ms" ] && [ "$(frames)" -gt 0 ] && shown_ms=$(( $(now_ms) - start ))
    [ -n "$window_id" ] || window_id="$(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "[^"]*Quillmere":/{print $1; exit}')"
    if [ -n "$window_id" ]; then
      title="$(xdotool getwindowname "$window_id" 2>/dev/null)"
      case "$title" in
        "$2 - Quillmere") return 0 ;;
        "Untitled - Quillmere") opening_frames="$(frames)"; seen_untitled=1 ;;
      esac
    fi
    sleep 0.05
  done
  fail "the drawing never opened (title: ${title:-none}, seen untitled: ${seen_untitled:-no})"
}

stop() {
  kill -TERM "$pid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not close on request"
  wait "$pid"; pid=""
}

follow_start "$out/big.quillmere" big
echo "first frame after ${shown_ms:-?} ms; $opening_frames frames drawn before the drawing was open"
[ -n "$shown_ms" ] && [ "$shown_ms" -le 2500 ] || fail "the window drew its first frame only after ${shown_ms:-never} ms"
# The settling frames, then the progress dialog's repaints.
[ "$opening_frames" -ge 2 ] || fail "only $opening_frames frames drawn while the drawing opened"
stop

# A drawing larger than the canvas at full size is shown fitted: the strip
# left of the middle of the canvas shows the empty canvas around it.
follow_start "$out/small.quillmere" small
sleep 2
import -window root "$out/shot.png" || fail "screenshot"
info="$(xwininfo -id "$window_id")"
ww="$(awk '/Width:/{print $2}' <<<"$info")"
wh="$(awk '/Height:/{print $2}' <<<"$info")"
wx="$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")"
wy="$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")"
strip="$((ww / 10))x20+$((wx + ww * 19 / 100))+$((wy + wh / 2))"
middle="$((ww / 10))x20+$((wx + ww * 43 / 100))+$((wy + wh / 2))"
around="$(convert "$out/shot.png" -crop "$strip" +repage -format '%k' info:)"
drawing="$(convert "$out/shot.png" -crop "$middle" +repage -format '%k' info:)"
echo "colours beside the drawing: $around, on it: $drawing"
[ "$drawing" -ge 8 ] || fail "the middle of the canvas shows no drawing"
[ "$around" -le 2 ] || fail "the drawing fills the canvas: it was not fitted"
stop
echo "PASS"
