#!/bin/bash
# Frames of the real window under a virtual X server (software OpenGL), as
# the X server sees them: damage_frames logs every damage event on the
# window, so work done between frames shows as a gap. While each action runs
# the pointer keeps moving over the window, which gives it cause to draw
# every frame; each row gives the longest gap between two drawn frames and
# the frames a second.
#   bench/window_frames.sh PROGRAM MAKE_DRAWING [large|busy|moving|reopen|glyphs|anim]
# Every kind starts with two rows: the time from the launch to the window's
# first frame (the window system and the OpenGL driver take most of it), and
# the longest gap after that frame until the drawing is shown.
# large: fit, zoom, a new layer, its fill, undo, redo, a pencil stroke, the
#        export dialog, then the whole drawing selected, dragged, resting
#        with the button held, set down, copied, pasted and the paste set down.
# busy:   the whole of a drawing of 1024 x 1024 busy cells in one layer
#         selected, dragged, resting with the button held, and set down.
# moving: play the animation for four seconds.
# reopen: Ctrl+O of a drawing of the same size six times, then of one of
#         another size, each chosen in the file dialog; the memory after each.
# glyphs: start on 80 x 25 cells in a font of 65,536 glyphs, then Ctrl+O of
#         another such drawing.
# anim:   the GIF tab of the export dialog on 200 x 60 cells, 72 frames in 6
#         layers at scale 4 (a GIF of 247 MB, just under the largest file):
#         preparing, then playing.
# The damage monitor is looked for in the build folder of MAKE_DRAWING. With QUILLMERE_FRAMES_SHOTS
# set to a folder, a screenshot after each action. With QUILLMERE_FRAMES_PERF set to a folder,
# perf samples the interface thread during each action into NAME.data there
# (stamped with the wall clock, as the frames are), and NAME.txt lists where
# its time went.
set -u
program="$(realpath "$1")"
maker="$(realpath "$2")"
kind="${3:-large}"
monitor="$(dirname "$maker")/../quillmere_app/quillmere_damage_frames"
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
[ -x "$monitor" ] || { echo "SKIP: no $monitor"; exit 77; }
if [ "${QUILLMERE_FRAMES_INNER:-}" != 1 ]; then
  export QUILLMERE_FRAMES_INNER=1
  exec timeout 900 "$(dirname "$(realpath "$0")")/../quillmere_app/tests/window/virtual_x.sh" 1400x900x24 "$0" "$@"
fi
out="$(mktemp -d)"
monitor_pid=""
trap '[ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null; [ -n "${perf_pid:-}" ] && kill -INT "$perf_pid" 2>/dev/null; rm -rf "$out"' EXIT
export XDG_CONFIG_HOME="$out/config"
unset APPDATA
# The program's own count of its frames, to check the monitor against.
export QUILLMERE_FRAME_COUNT_FILE="$out/count"
export QUILLMERE_FRAME_TIME_FILE="$out/times"
case "$kind" in
  reopen)
    "$maker" large "$out/$kind.quillmere" || exit 1
    "$maker" large "$out/second.quillmere" || exit 1
    "$maker" narrow "$out/narrow.quillmere" || exit 1 ;;
  glyphs)
    "$maker" glyphs "$out/$kind.quillmere" || exit 1
    "$maker" glyphs "$out/again.quillmere" || exit 1 ;;
  anim)
    "$maker" anim "$out/$kind.quillmere" || exit 1
    mkdir -p "$XDG_CONFIG_HOME/Quillmere"
    printf 'quillmere-preferences 1\nexport-format gif\nexport-scale 4\n' >"$XDG_CONFIG_HOME/Quillmere/preferences.txt" ;;
  *) "$maker" "$kind" "$out/$kind.quillmere" || exit 1 ;;
esac
ms() { date +%s%3N; }
# The monitor watches for the window before the program starts, so that it
# sees the first frame; it names the window once the title shows it.
"$monitor" --title Quillmere "$out/damage" >"$out/window" &
monitor_pid=$!
for _ in $(seq 1 100); do [ -e "$out/damage" ] && break; sleep 0.05; done
[ -e "$out/damage" ] || { echo "FAIL: the monitor did not start"; exit 1; }
echo "load before start: $(cut -d' ' -f1-3 /proc/loadavg)"
started="$(ms)"
"$program" "$out/$kind.quillmere" >"$out/stdout" 2>"$out/stderr" &
pid=$!
window_id=""
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: program exited early"; cat "$out/stderr"; exit 1; }
  window_id="$(head -1 "$out/window")"
  [ -n "$window_id" ] && break
  sleep 0.02
done
[ -n "$window_id" ] || { echo "FAIL: no window"; kill "$pid"; exit 1; }
info="$(xwininfo -id "$window_id")"
wx="$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")"
wy="$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")"
ww="$(awk '/Width:/{print $2}' <<<"$info")"
wh="$(awk '/Height:/{print $2}' <<<"$info")"
cx=$((wx + ww * 2 / 5))
cy=$((wy + wh * 3 / 8))
key() { xdotool key --window "$window_id" "$@"; }
rss() { awk '/VmRSS/{printf "%d MB", $2 / 1024}' "/proc/$pid/status"; }
# The pointer goes to and fro over the status bar for $1 seconds.
wiggle() {
  local end=$(( $(ms) + $1 * 1000 )) i=0
  while [ "$(ms)" -lt "$end" ]; do
    xdotool mousemove $((wx + 40 + (i % 2) * 8)) $((wy + wh - 8))
    i=$((i + 1))
    sleep 0.01
  done
}
# The frames the X server saw from $2 to $3 (ms): their number, the rate and
# the longest time without one, the ends of the span included.
report() {
  awk -v n="$1" -v a="$2" -v b="$3" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    $1 >= a && $1 <= b { g = $1 - (p ? p : a); if (g > m) m = g; p = $1; c++ }
    END { if (b - (p ? p : a) > m) m = b - (p ? p : a);
          printf "%-14s longest gap %7.1f ms, %4d frames, %5.1f a second (load %s)\n", n, m, c, c * 1000 / (b - a), load }' \
    "$out/damage"
}
# perf on the interface thread (the program's first) from profile_start to
# profile_end, when asked for.
perf_pid=""
profile_start() {
  [ -n "${QUILLMERE_FRAMES_PERF:-}" ] || return 0
  command -v perf >/dev/null || return 0
  perf record -q -F 500 -k CLOCK_REALTIME --call-graph dwarf,32768 -t "$pid" -o "$QUILLMERE_FRAMES_PERF/$1.data" >/dev/null 2>&1 &
  perf_pid=$!
  sleep 0.3
}
profile_end() {
  [ -n "$perf_pid" ] || return 0
  kill -INT "$perf_pid" 2>/dev/null
  wait "$perf_pid" 2>/dev/null
  perf_pid=""
  perf report -q -i "$QUILLMERE_FRAMES_PERF/$1.data" --children --no-demangle -g none --percent-limit 2 \
    2>/dev/null | c++filt | cut -c1-200 >"$QUILLMERE_FRAMES_PERF/$1.txt"
}
file_name() { tr -c "a-z0-9\n" _ <<<"$1"; }
# Runs an action while the pointer moves for $2 seconds after it.
measure() {
  local name="$1" seconds="$2" from
  shift 2
  profile_start "$(file_name "$name")"
  from="$(ms)"
  "$@"
  wiggle "$seconds"
  report "$name" "$from" "$(ms)"
  profile_end "$(file_name "$name")"
  [ -n "${QUILLMERE_FRAMES_SHOTS:-}" ] && import -window root "$QUILLMERE_FRAMES_SHOTS/$(file_name "$name").png"
  return 0
}
# The longest of the program's own frames (from the end of its wait to the
# end of its swap) drawn while $2 runs: for a window that has no cause to
# draw between its frames, as while a dragged piece rests.
frame_report() {
  local name="$1" before
  shift
  before="$(wc -l <"$out/times")"
  "$@"
  tail -n +$((before + 1)) "$out/times" | awk -v n="$name" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    { if ($1 > m) m = $1; c++ }
    END { printf "%-14s longest frame %6.1f ms, %4d frames (load %s)\n", n, m, c, load }'
}
drag() {
  # $1 $2: from; $3 $4: step; $5 steps; $6 name; $7 "held" to keep the button down
  local x="$1" y="$2" from
  xdotool mousemove --sync "$x" "$y"
  sleep 0.2
  profile_start "$(file_name "$6")"
  from="$(ms)"
  xdotool mousedown 1
  for _ in $(seq 1 "$5"); do
    x=$((x + $3)); y=$((y + $4))
    xdotool mousemove "$x" "$y"
    sleep 0.015
  done
  report "$6" "$from" "$(ms)"
  profile_end "$(file_name "$6")"
  [ "${7:-}" = held ] || xdotool mouseup 1
}
# Chooses the file in the open dialog, through its location field. The
# opening's rows count from there: while the dialog is up the window has no
# cause to draw but its wait for the answer.
open_file() {
  local dialog=""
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
  xdotool key Return
}
title_is() {
  for _ in $(seq 1 600); do
    [ "$(xdotool getwindowname "$window_id" 2>/dev/null)" = "$1 - Quillmere" ] && return 0
    xdotool mousemove $((wx + 40 + (RANDOM % 2) * 8)) $((wy + wh - 8))
    sleep 0.02
  done
  return 1
}
# The start as the user sees it: the time until the window's first frame,
# then the frames until the drawing is shown (its title, and two seconds
# more for its picture to come).
title_is "$kind" || echo "FAIL: the drawing never opened"
wiggle 2
first="$(awk 'NR == 1 { printf "%.0f", $1 }' "$out/damage")"
if [ -n "$first" ]; then
  awk -v a="$started" -v b="$first" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN { printf "%-14s after       %7.1f ms (load %s)\n", "first frame", b - a, load }'
  report "until shown" "$first" "$(ms)"
else
  echo "FAIL: no frame seen"
fi
case "$kind" in
  large)
    measure "fit" 2 key f
    measure "zoom 1/2" 2 key equal
    measure "zoom 1/4" 2 key minus
    for _ in $(seq 1 8); do key Prior; done
    measure "new layer" 2 key shift+n
    measure "fill" 3 eval 'key g; xdotool mousemove --sync "$cx" "$cy" click 1'
    measure "undo" 3 key ctrl+z
    measure "redo" 3 key ctrl+y
    key b
    drag "$cx" "$cy" 6 2 40 "stroke"
    measure "export dialog" 3 key ctrl+e
    measure "close dialog" 2 key Escape
    key ctrl+z
    key m
    measure "select all" 2 key ctrl+a
    # Dragging lifts the selection; it rests with the button held (the piece
    # rendered again where it is) and is set down when the button comes up.
    drag "$cx" "$cy" 3 2 60 "drag selection" held
    frame_report "rest" sleep 2
    measure "set down" 3 xdotool mouseup 1
    measure "copy" 2 key ctrl+c
    measure "paste" 3 key ctrl+v
    measure "paste set down" 3 key Return
    ;;
  busy)
    # A selection of a million busy cells, every other one without a
    # background: the backdrop under the dragged piece is some hundreds of
    # thousands of rectangles.
    key m
    measure "select all" 2 key ctrl+a
    drag "$cx" "$cy" 3 2 60 "drag busy" held
    frame_report "rest" sleep 2
    measure "set down" 3 xdotool mouseup 1
    ;;
  reopen)
    echo "memory after the first opening: $(rss)"
    for i in 1 2 3 4 5 6; do
      profile_start "open_same_$i"
      open_file "$out/second.quillmere"
      from="$(ms)"
      title_is second || echo "FAIL: no opening"
      wiggle 2
      report "open same $i" "$from" "$(ms)"
      profile_end "open_same_$i"
      echo "memory: $(rss)"
      open_file "$out/reopen.quillmere"
      title_is reopen || echo "FAIL: no opening"
      wiggle 1
    done
    open_file "$out/narrow.quillmere"
    from="$(ms)"
    title_is narrow || echo "FAIL: no opening"
    wiggle 2
    report "open other" "$from" "$(ms)"
    echo "memory: $(rss)"
    ;;
  glyphs)
    measure "glyphs shown" 4 true
    profile_start open_glyphs
    open_file "$out/again.quillmere"
    from="$(ms)"
    title_is again || echo "FAIL: no opening"
    wiggle 3
    report "open glyphs" "$from" "$(ms)"
    profile_end open_glyphs
    ;;
  anim)
    measure "GIF tab" 60 key ctrl+e
    measure "playing" 10 true
    echo "memory: $(rss)"
    ;;
  *)
    measure "playing" 4 key shift+space
    key shift+space
    ;;
esac
echo "frames the program counted: $(cat "$out/count" 2>/dev/null), the X server saw: $(wc -l <"$out/damage")"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
exit 0
