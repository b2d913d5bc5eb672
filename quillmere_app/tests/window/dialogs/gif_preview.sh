#!/bin/bash
# The export dialog's GIF tab in the real window, on an animation whose
# frames (6400 x 1920 pixels of busy cells at scale 4, 20 ms each) take far
# longer to decode than to show: once the preview plays, the window keeps
# drawing and the preview keeps changing. The screenshot of the playing
# preview is kept (the third argument).
# Usage: gif_preview.sh PROGRAM GENERATOR SHOT. Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 280 xwininfo xdotool import convert -- "$@"
program="$1"
generator="$2"
shot="$3"
private_folder
export QUILLMERE_NO_MESSAGE_BOX=1
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }
frames() { cat "$out/frames" 2>/dev/null || echo 0; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

"$generator" "$out/anim.quillmere" 200 60 4 20 || fail "the generator wrote no drawing"
# The dialog opens on the GIF tab at scale 4, as remembered.
mkdir -p "$XDG_CONFIG_HOME/Quillmere"
printf 'export-format gif\nexport-scale 4\nexport-loop 1\n' >"$XDG_CONFIG_HOME/Quillmere/preferences.txt"

"$program" "$out/anim.quillmere" >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || fail "no window"
for _ in $(seq 1 600); do
  [ "$(xdotool getwindowname "$window_id" 2>/dev/null)" = "anim - Quillmere" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended while opening"
  sleep 0.1
done
[ "$(xdotool getwindowname "$window_id")" = "anim - Quillmere" ] || fail "the drawing never opened"
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
xdotool windowfocus --sync "$window_id"
xdotool key --window "$window_id" ctrl+e

# The preview's view: 320 x 200 points in the middle of the dialog, which is
# centred in the window. Its colours tell the prepared frames from the
# progress text drawn there before.
view="300x80+$((wx + ww / 2 - 150))+$((wy + wh / 2 - 20))"
colours() { convert "$out/now.png" -crop "$view" +repage -format '%k' info:; }
playing=""
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended while preparing"
  import -window root "$out/now.png" || fail "screenshot"
  if [ "$(colours)" -ge 24 ]; then playing=1; break; fi
  sleep 1
done
[ -n "$playing" ] || fail "the preview never showed"
cp "$out/now.png" "$shot"

# Playing: the frame count follows the animation's repaints, and the
# longest time without a new frame stays far below the decoding's backlog,
# which used to grow without end.
start="$(now_ms)"
last_count="$(frames)"
last_change="$start"
longest=0
seen=""
first="$(convert "$out/now.png" -crop "$view" +repage -format '%#' info:)"
while [ $(( $(now_ms) - start )) -lt 6000 ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended while playing"
  count="$(frames)"
  t="$(now_ms)"
  if [ "$count" != "$last_count" ]; then
    gap=$((t - last_change))
    [ "$gap" -gt "$longest" ] && longest="$gap"
    last_count="$count"
    last_change="$t"
  fi
  if [ -z "$seen" ] && [ $(( t - start )) -gt 1000 ]; then
    import -window root "$out/now.png" || fail "screenshot"
    [ "$(convert "$out/now.png" -crop "$view" +repage -format '%#' info:)" != "$first" ] && seen=1
  fi
  sleep 0.05
done
gap=$(( $(now_ms) - last_change ))
[ "$gap" -gt "$longest" ] && longest="$gap"
echo "longest time without a frame while playing: $longest ms; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$longest" -le 1500 ] || fail "the window stopped drawing for $longest ms while the preview played"
[ -n "$seen" ] || fail "the preview showed one picture only"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "PASS"
