#!/bin/bash
# The export dialog's GIF tab in the real window, on an animation whose
# frames (6400 x 1920 pixels of busy cells at scale 4, 20 ms each) take far
# longer to decode than to show: once the preview plays, the window keeps
# drawing and the preview keeps changing. The screenshot of the playing
# preview is kept (the fourth argument).
# The frames are counted from the X server's damage events on the window.
# Usage: gif_preview.sh PROGRAM GENERATOR MONITOR SHOT. Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 280 xwininfo xdotool import convert -- "$@"
program="$1"
generator="$2"
monitor="$3"
shot="$4"
monitor_pid=""
private_folder '[ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null'
export QUILLMERE_NO_MESSAGE_BOX=1
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

"$generator" "$out/anim.quillmere" 200 60 4 20 || fail "the generator wrote no drawing"
# The dialog opens on the GIF tab at scale 4, as remembered.
mkdir -p "$XDG_CONFIG_HOME/Quillmere"
printf 'quillmere-preferences 1\nexport-format gif\nexport-scale 4\nexport-loop 1\n' \
  >"$XDG_CONFIG_HOME/Quillmere/preferences.txt"

"$program" "$out/anim.quillmere" >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || fail "no window"
for _ in $(seq 1 600); do
  [ "$(xdotool getwindowname "$window_id" 2>/dev/null)" = "anim - Quillmere" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended while opening"
  sleep 0.1
done
[ "$(xdotool getwindowname "$window_id")" = "anim - Quillmere" ] || fail "the drawing never opened"
"$monitor" "$window_id" "$out/damage" &
monitor_pid=$!
xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
# The window has settled: no frame for half a second.
drawn() { wc -l <"$out/damage" 2>/dev/null || echo 0; }
last=-1
for _ in $(seq 1 100); do
  now="$(drawn)"
  [ "$now" = "$last" ] && break
  last="$now"
  sleep 0.5
done

# Part of the preview's picture: the animation fitted into the view (320 x 96
# points) left of the middle of the dialog, which is centred in the window;
# and the dialog's plain background right of it. Before the dialog the
# drawing shows in both; while the file is prepared, the background in both.
view="200x60+$((wx + ww / 2 - 220))+$((wy + wh / 2 - 30))"
beside="90x60+$((wx + ww / 2 + 120))+$((wy + wh / 2 - 30))"
signature() { convert "$out/now.png" -crop "$view" +repage -format '%#' info:; }
colours() { convert "$out/now.png" -crop "$1" +repage -format '%k' info:; }
xdotool windowfocus --sync "$window_id"
xdotool key --window "$window_id" ctrl+e
playing=""
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended while preparing"
  import -window root "$out/now.png" || fail "screenshot"
  if [ "$(colours "$view")" -ge 24 ] && [ "$(colours "$beside")" -le 4 ]; then playing=1; break; fi
  sleep 1
done
[ -n "$playing" ] || fail "the preview never showed"
cp "$out/now.png" "$shot"

# Playing: the window draws as frames land and as they fall due; the
# longest time without a frame stays far below the decoding's backlog,
# which used to grow without end.
start="$(now_ms)"
seen=""
first="$(convert "$out/now.png" -crop "$view" +repage -format '%#' info:)"
while [ $(( $(now_ms) - start )) -lt 6000 ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended while playing"
  if [ -z "$seen" ]; then
    import -window root "$out/now.png" || fail "screenshot"
    [ "$(convert "$out/now.png" -crop "$view" +repage -format '%#' info:)" != "$first" ] && seen=1
  fi
  sleep 0.2
done
end="$(now_ms)"
read -r longest count < <(awk -v a="$start" -v b="$end" '
  $1 >= a && $1 <= b { g = $1 - (p ? p : a); if (g > m) m = g; p = $1; c++ }
  END { if (b - (p ? p : a) > m) m = b - (p ? p : a); printf "%d %d\n", m, c }' "$out/damage")
echo "while playing: $count frames in $((end - start)) ms, the longest time without one $longest ms; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$longest" -le 1500 ] || fail "the window stopped drawing for $longest ms while the preview played"
[ -n "$seen" ] || fail "the preview showed one picture only"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "PASS"
