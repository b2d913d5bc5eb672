#!/bin/bash
# Starts the real program under a virtual X server, lets it draw, takes a
# screenshot and checks that the window is there and not blank, then closes it.
# Exit 77 tells ctest the test was skipped.
set -u
program="$1"
for tool in Xvfb xwininfo xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool not found, no virtual X server to be had"; exit 77; fi
done
if [ "${QUILLMERE_SMOKE_INNER:-}" != 1 ]; then
  export QUILLMERE_SMOKE_INNER=1
  exec timeout 100 "$(dirname "$0")/../virtual_x.sh" 1600x1000x24 "$0" "$program"
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# No user folder of the person running the tests is read or written.
export XDG_CONFIG_HOME="$out/config"
unset APPDATA
# The program keeps the number of frames it drew in this file.
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
found=""
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "FAIL: program exited early"; cat "$out/stderr"; exit 1; fi
  # The title is "{drawing} - Quillmere".
  window_id="$(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "[^"]*Quillmere":/{print $1; exit}')"
  if [ -n "$window_id" ]; then found=1; break; fi
  sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: no window with a title ending in Quillmere"; kill "$pid"; exit 1; }
sleep 2
geometry="$(xwininfo -id "$window_id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}')"
echo "window $geometry"
import -window root "$out/shot.png" || { echo "FAIL: screenshot"; kill "$pid"; exit 1; }
colours="$(convert "$out/shot.png" -format '%k' info:)"
mean="$(convert "$out/shot.png" -format '%[fx:int(255*mean)]' info:)"
echo "screenshot colours=$colours mean=$mean"
# Nothing happens for two seconds (the pointer is outside the window): no
# frame is drawn. The first backup check comes ten seconds after start.
xdotool mousemove 1500 950 2>/dev/null
sleep 1
before="$(cat "$out/frames" 2>/dev/null)"
sleep 2
after="$(cat "$out/frames" 2>/dev/null)"
echo "frames drawn over two idle seconds: $before -> $after"
[ -n "$before" ] && [ "$before" -gt 0 ] || { echo "FAIL: no frame count kept"; kill "$pid"; exit 1; }
[ "$after" = "$before" ] || { echo "FAIL: $((after - before)) frames drawn while idle"; kill "$pid"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: program did not close on request"; kill -9 "$pid"; exit 1; fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat "$out/stderr"; exit 1; }
[ "$geometry" = "1240x820" ] || { echo "FAIL: window is $geometry, not 1240x820"; exit 1; }
[ "$colours" -ge 2 ] && [ "$mean" -gt 0 ] || { echo "FAIL: screenshot is blank"; exit 1; }
echo "PASS"
