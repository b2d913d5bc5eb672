#!/bin/bash
# Starts the real program under a virtual X server, waits until it has drawn
# the drawing, takes a screenshot and checks that the window is there and not
# blank, that it draws nothing while nothing happens, then closes it.
# Exit 77 tells ctest the test was skipped.
set -u
program="$1"
. "$(dirname "$0")/../x_session.sh"
x_session 100 xwininfo xdotool import convert -- "$program"
private_folder
state_report_on
# The program keeps the number of frames it drew in this file, after each.
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
fail() { echo "FAIL: $*"; show_report; cat "$out/stderr"; exit 1; }
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || fail "no window with a title ending in Quillmere"
wait_widget drawing || fail "the drawing is not on screen"
park_pointer || fail "the window never saw the pointer"
geometry="${ww}x${wh}"
echo "window $geometry"
import -window root "$out/shot.png" || fail "screenshot"
colours="$(convert "$out/shot.png" -format '%k' info:)"
mean="$(convert "$out/shot.png" -format '%[fx:int(255*mean)]' info:)"
echo "screenshot colours=$colours mean=$mean"
# With the pointer outside the window nothing happens: two seconds pass
# without a frame. The backup check every ten seconds may draw one, so a
# loaded machine gets a few tries.
move_pointer 1500 950 || fail "the window never saw the pointer"
idle=""
for _ in 1 2 3 4 5 6; do
  before="$(cat "$out/frames" 2>/dev/null)"
  sleep 2
  after="$(cat "$out/frames" 2>/dev/null)"
  echo "frames drawn over two idle seconds: $before -> $after"
  [ -n "$before" ] && [ "$before" -gt 0 ] || fail "no frame count kept"
  [ "$after" = "$before" ] && { idle=1; break; }
done
[ -n "$idle" ] || fail "frames drawn in every two idle seconds"
end_program || { kill -9 "$pid"; fail "program did not close on request"; }
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ "$geometry" = "1240x820" ] || fail "window is $geometry, not 1240x820"
[ "$colours" -ge 2 ] && [ "$mean" -gt 0 ] || fail "screenshot is blank"
echo "PASS"
