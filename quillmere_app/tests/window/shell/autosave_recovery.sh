#!/bin/bash
# The real program under a virtual X server: draw a stroke, wait for the
# backup, draw a second stroke, wait for the backup to follow, kill -9, start
# again, recover, and check that both strokes came back, in a folder and a
# file that only their owner may read. A clean start and close first must
# leave nothing in the recovery folder. Last, a third stroke and at once a
# termination signal: the program ends without a question, and the next
# start offers all three strokes; once more with the backup failing, and the
# exit code is not 0. The screenshot after recovery is kept (the second argument). Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 170 xwininfo xdotool import convert -- "$@"
program="$1"
shot="$2"
# KEEP=folder keeps the screenshots there, for a person to look at.
private_folder '[ -n "${KEEP:-}" ] && cp "$out"/*.png "$KEEP"/'
export QUILLMERE_NO_MESSAGE_BOX=1
recovery="$XDG_CONFIG_HOME/Quillmere/recovery"
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }

# The frames the running program has drawn (the file is rewritten after each).
frames() {
  local n=""
  for _ in $(seq 1 50); do
    n="$(cat "$QUILLMERE_FRAME_COUNT_FILE" 2>/dev/null)"
    [ -n "$n" ] && break
    sleep 0.02
  done
  echo "${n:-0}"
}

# Returns once three frames more have been drawn: the later ones began after every
# event sent so far had arrived, so the window shows them. The pointer is
# nudged where it rests so that frames come; a slow program (the sanitizers)
# gets up to 60 s.
drawn_after_input() {
  local first i
  first="$(frames)"
  for i in $(seq 1 600); do
    [ "$(frames)" -ge $((first + 3)) ] && return 0
    xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0
    sleep 0.1
  done
  return 1
}

start() {
  rm -f "$QUILLMERE_FRAME_COUNT_FILE"
  "$program" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  find_window "$pid" || fail "no window with a title ending in Quillmere"
  xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
  sleep 2
  drawn_after_input || fail "the window draws no frames"
}

# A pencil stroke along one row of the canvas area; the pointer leaves after.
stroke() {
  local y=$1 x0=$((wx + ww * 2 / 5)) x
  xdotool mousemove --sync "$x0" "$y"
  sleep 0.3
  xdotool mousedown 1
  # Without --sync: a frame under software OpenGL is slow to answer each move.
  for x in $(seq "$x0" 8 $((x0 + 120))); do xdotool mousemove "$x" "$y"; sleep 0.05; done
  sleep 0.3
  xdotool mouseup 1
  xdotool mousemove --sync $((wx + 5)) $((wy + wh - 5))
}

backups() { ls "$recovery"/*.quillmere 2>/dev/null; }

# Waits up to 25 s for a backup whose bytes differ from $1 (a file, or none),
# and keeps it as $2. A backup may have been taken during the stroke: the
# caller passes what was there when the stroke ended.
wait_for_backup() {
  for _ in $(seq 1 250); do
    local file
    file="$(backups | head -n 1)"
    if [ -n "$file" ] && { [ ! -f "$1" ] || ! cmp -s "$file" "$1"; }; then
      sleep 0.3
      cp "$file" "$out/$2"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# A clean start and close leaves no backup and releases its lock.
start
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "program did not close on request"
wait "$pid"; rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after a clean close"
left="$(ls -A "$recovery" 2>/dev/null)"
[ -z "$left" ] || fail "a clean close left in the recovery folder: $left"

start
row1=$((wy + wh * 3 / 8))
row2=$((row1 + 48))
stroke "$row1"
cp "$(backups | head -n 1)" "$out/during.quillmere" 2>/dev/null
wait_for_backup "$out/during.quillmere" first.quillmere || fail "the first stroke never reached a backup"
stroke "$row2"
cp "$(backups | head -n 1)" "$out/during.quillmere"
wait_for_backup "$out/during.quillmere" second.quillmere || fail "the second stroke never reached the backup"
import -window root "$out/drawn.png" || fail "screenshot"
kill -KILL "$pid"
wait "$pid" 2>/dev/null; pid=""
old="$(backups)"
[ "$(wc -l <<<"$old")" -eq 1 ] || fail "expected one backup, found: $old"
cmp -s "$old" "$out/second.quillmere" || fail "the backup changed after the last wait"
[ "$(stat -c %a "$recovery")" = 700 ] || fail "the recovery folder is $(stat -c %a "$recovery"), not 700"
[ "$(stat -c %a "$old")" = 600 ] || fail "the backup is $(stat -c %a "$old"), not 600"

# Recovers with Enter in the dialog offered at start; fails when the offered
# backup $1 is not taken.
recover() {
  local i
  xdotool key --window "$window_id" Return
  for i in $(seq 1 300); do
    [ -e "$1" ] || break
    sleep 0.1
  done
  [ ! -e "$1" ] || fail "the recovered backup is still there"
  drawn_after_input || fail "no frame drawn after the recovery"
}

# Start again: the recovery dialog is offered; Enter recovers.
start
recover "$old"
own="$(backups)"
[ -n "$own" ] || fail "the recovered drawing has no backup of its own"
cmp -s "$own" "$out/second.quillmere" || fail "the new backup does not hold what was recovered"
import -window root "$shot" || fail "screenshot"
# Both strokes' rows look as they did before the kill.
for y in "$row1" "$row2"; do
  crop="$((ww * 3 / 5))x40+$((wx + ww / 5))+$((y - 20))"
  before="$(convert "$out/drawn.png" -crop "$crop" +repage -format '%#' info:)"
  after="$(convert "$shot" -crop "$crop" +repage -format '%#' info:)"
  [ "$before" = "$after" ] || fail "the row at y=$y differs after recovery"
  ink="$(convert "$shot" -crop "$crop" +repage -format '%k' info:)"
  [ "$ink" -ge 2 ] || fail "nothing drawn in the row at y=$y"
done

row3=$((row2 + 48))
stroke "$row3"
drawn_after_input || fail "no frame drawn after the third stroke"
import -window root "$out/drawn3.png" || fail "screenshot"
kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on a termination signal with unsaved changes"
wait "$pid"; rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after the termination signal"
kept="$(backups)"
[ -n "$kept" ] || fail "no backup left after the termination signal"
start
recover "$kept"
import -window root "$out/after_term.png" || fail "screenshot"
for y in "$row1" "$row2" "$row3"; do
  crop="$((ww * 3 / 5))x40+$((wx + ww / 5))+$((y - 20))"
  before="$(convert "$out/drawn3.png" -crop "$crop" +repage -format '%#' info:)"
  after="$(convert "$out/after_term.png" -crop "$crop" +repage -format '%#' info:)"
  [ "$before" = "$after" ] || fail "the row at y=$y differs after the termination signal and recovery"
done

# A termination signal whose backup cannot be written (a file stands where
# the recovery folder was): the work is lost, and the exit code says so.
stroke "$row3"
drawn_after_input || fail "no frame drawn after the fourth stroke"
mv "$recovery" "$out/recovery-away"
echo "not a folder" >"$recovery"
kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on a termination signal whose backup failed"
wait "$pid"; rc=$?; pid=""
[ "$rc" -ne 0 ] || fail "exit code 0 although the backup failed"
grep -q "Automatic backup failed" "$out/stderr" || fail "no word of the failed backup"
echo "screenshot kept in $shot"
echo "PASS"
