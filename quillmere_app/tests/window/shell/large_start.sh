#!/bin/bash
# The real program started on a large drawing (1024 x 1024 cells in eight
# layers, made by the generator): its window shows while the drawing opens,
# and a drawing larger than the canvas is then shown fitted into it.
# The script waits on the program's state report, generously: how fast the
# window comes is measured by the benchmarks, not here.
# Usage: large_start.sh PROGRAM GENERATOR. Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 300 xwininfo xdotool import convert -- "$@"
program="$1"
generator="$2"
private_folder
export QUILLMERE_NO_MESSAGE_BOX=1
state_report_on
fail() { echo "FAIL: $*"; show_report; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }

"$generator" "$out/big.quillmere" 1024 || fail "the generator wrote no drawing"
"$generator" "$out/small.quillmere" 100 || fail "the generator wrote no drawing"

# Starts the program on $1 and waits until the drawing is open and on screen.
start() {
  rm -f "$QUILLMERE_STATE_FILE"
  "$program" "$1" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  find_window "$pid" || fail "no window with a title ending in Quillmere"
  wait_state file "$1" 120 || fail "the drawing never opened"
  wait_state dialog none 120 || fail "the opening never ended"
  wait_widget drawing || fail "the drawing is not on screen"
}

stop() { end_program || fail "the program did not close on request"; }

# The opening starts before the first frame, so every frame before the one
# that showed the drawing was drawn while it opened (how many depends on the
# machine: the settling frames, then the progress dialog's repaints). The
# window must not wait for the drawing: at least the first frame comes before.
start "$out/big.quillmere"
opened="$(report_since file)"
echo "the drawing was open in frame $opened"
[ "${opened:-0}" -ge 2 ] || fail "no frame drawn while the drawing opened: the window waited for it"
stop

# A drawing larger than the canvas at full size (800 pixels a side) is shown
# fitted: inside the canvas panel, the panel's empty background around it.
start "$out/small.quillmere"
park_pointer || fail "the window never saw the pointer"
find_widget drawing || fail "the drawing is not on screen"
find_panel central || fail "no canvas panel"
echo "drawing ${rw}x${rh} at $rx,$ry in the canvas panel ${pw}x${ph} at $px,$py"
[ "$rx" -ge "$px" ] && [ "$ry" -ge "$py" ] && [ $((rx + rw)) -le $((px + pw)) ] && [ $((ry + rh)) -le $((py + ph)) ] ||
  fail "the drawing does not fit in the canvas panel"
[ "$rh" -lt 800 ] || fail "the drawing is shown at full size, not fitted"
# Beside the drawing's left edge, and in its middle. The drawing's place
# is known a frame or more before its picture, which is made over the
# worker threads while the window goes on: the screen is read until the
# picture is there.
beside=$(((rx - px) / 2))
[ "$beside" -ge 4 ] || fail "no room beside the drawing"
drawing=0
for _ in $(seq 1 300); do
  import -window root "$out/shot.png" || fail "screenshot"
  drawing="$(convert "$out/shot.png" -crop "$((rw / 4))x$((rh / 4))+$((rx + rw * 3 / 8))+$((ry + rh * 3 / 8))" +repage -format '%k' info:)"
  [ "$drawing" -ge 8 ] && break
  sleep 0.2
done
around="$(convert "$out/shot.png" -crop "$((beside / 2))x$((rh / 4))+$((px + beside / 2))+$((ry + rh * 3 / 8))" +repage -format '%k' info:)"
echo "colours beside the drawing: $around, on it: $drawing"
[ "$drawing" -ge 8 ] || fail "the middle of the canvas shows no drawing"
[ "$around" -le 2 ] || fail "the canvas panel beside the drawing is not empty"
stop
echo "PASS"
