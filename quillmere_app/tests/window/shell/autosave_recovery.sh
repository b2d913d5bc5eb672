#!/bin/bash
# The real program under a virtual X server: draw a stroke, wait for the
# backup, draw a second stroke, wait for the backup to follow, kill -9, start
# again, recover, and check that both strokes came back, in a folder and a
# file that only their owner may read. A clean start and close first must
# leave nothing in the recovery folder. Last, a third stroke and at once a
# termination signal: the program ends without a question, and the next
# start offers all three strokes; once more, a fourth stroke with the backup
# failing, and the exit code is not 0. The script waits on the program's
# state report (its undo steps, its backup, its dialog) and draws where it
# says the drawing is; another program's window of the same title lies
# under every start. The screenshot after recovery is kept (the second
# argument). Exit 77 tells ctest it was skipped.
set -u
. "$(dirname "$0")/../x_session.sh"
x_session 280 xwininfo xdotool import convert -- "$@"
program="$1"
shot="$2"
# KEEP=folder keeps the screenshots there, for a person to look at.
decoy=""
private_folder '[ -n "$decoy" ] && kill -KILL "$decoy" 2>/dev/null; [ -n "${KEEP:-}" ] && cp "$out"/*.png "$KEEP"/'
export QUILLMERE_NO_MESSAGE_BOX=1
recovery="$XDG_CONFIG_HOME/Quillmere/recovery"
fail() { echo "FAIL: $*"; show_report; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }

# Another program's window of the same title stays under every start (a
# stopped program with settings of its own, as a killed one's window may
# stay a moment): the keys must go to the window of the program started.
XDG_CONFIG_HOME="$out/decoy" "$program" >"$out/decoy.log" 2>&1 &
decoy=$!
find_window "$decoy" || fail "the other program has no window"
kill -STOP "$decoy"
state_report_on

start() {
  rm -f "$QUILLMERE_STATE_FILE"
  "$program" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
  find_window "$pid" || fail "no window with a title ending in Quillmere"
  wait_widget drawing || fail "the drawing is not on screen"
  read -r cols rows <<<"${widget_value/x/ }"
  cell_w=$((rw / cols))
  cell_h=$((rh / rows))
  # The four strokes' rows lie 2, 8, 14 and 20 cells down.
  [ "$rows" -ge 22 ] || fail "the drawing has $rows rows, too few for the strokes"
  dx0=$rx
  dy0=$ry
  park_pointer || fail "the window never saw the pointer"
}

# A pencil stroke along one row of the drawing, fifteen cells from a fifth of
# its width; waits until it is an undo step, then the pointer leaves.
stroke() {
  local y=$1 x0=$((dx0 + rw / 5)) x steps
  steps="$(report_state undo)"
  move_pointer "$x0" "$y" || fail "the window never saw the pointer"
  xdotool mousedown 1
  for x in $(seq "$x0" "$cell_w" $((x0 + 15 * cell_w))); do move_pointer "$x" "$y" || fail "the window never saw the pointer"; done
  xdotool mouseup 1
  wait_state undo $((steps + 1)) || fail "the stroke at y=$y is no undo step"
  park_pointer || fail "the window never saw the pointer"
}

# The band of the screen around a stroke's row.
band() { echo "${rw}x$((2 * cell_h))+${dx0}+$(($1 - cell_h))"; }

backups() { ls "$recovery"/*.quillmere 2>/dev/null; }

# Waits until the program says its backup holds the drawing as it is now
# (a backup comes at most every 10 seconds), and keeps it as $1.
wait_for_backup() {
  local file
  wait_state backup current || return 1
  file="$(backups | head -n 1)"
  [ -n "$file" ] && cp "$file" "$out/$1"
}

stop() { end_program || fail "$1"; }

# A clean start and close leaves no backup and releases its lock.
start
stop "program did not close on request"
[ "$rc" -eq 0 ] || fail "exit code $rc after a clean close"
left="$(ls -A "$recovery" 2>/dev/null)"
[ -z "$left" ] || fail "a clean close left in the recovery folder: $left"

start
row1=$((dy0 + 2 * cell_h + cell_h / 2))
row2=$((row1 + 6 * cell_h))
stroke "$row1"
wait_for_backup first.quillmere || fail "the first stroke never reached a backup"
stroke "$row2"
wait_for_backup second.quillmere || fail "the second stroke never reached the backup"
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
  wait_state dialog recover-work || fail "no recovery offered"
  xdotool windowfocus --sync "$window_id"
  xdotool key Return
  wait_state dialog none || fail "the recovery dialog stayed"
  [ ! -e "$1" ] || fail "the recovered backup is still there"
  park_pointer || fail "the window never saw the pointer"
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
  crop="$(band "$y")"
  before="$(convert "$out/drawn.png" -crop "$crop" +repage -format '%#' info:)"
  after="$(convert "$shot" -crop "$crop" +repage -format '%#' info:)"
  [ "$before" = "$after" ] || fail "the row at y=$y differs after recovery"
  ink="$(convert "$shot" -crop "$crop" +repage -format '%k' info:)"
  [ "$ink" -ge 2 ] || fail "nothing drawn in the row at y=$y"
done

row3=$((row2 + 6 * cell_h))
stroke "$row3"
import -window root "$out/drawn3.png" || fail "screenshot"
stop "the program did not end on a termination signal with unsaved changes"
[ "$rc" -eq 0 ] || fail "exit code $rc after the termination signal"
kept="$(backups)"
[ -n "$kept" ] || fail "no backup left after the termination signal"
start
recover "$kept"
import -window root "$out/after_term.png" || fail "screenshot"
for y in "$row1" "$row2" "$row3"; do
  crop="$(band "$y")"
  before="$(convert "$out/drawn3.png" -crop "$crop" +repage -format '%#' info:)"
  after="$(convert "$out/after_term.png" -crop "$crop" +repage -format '%#' info:)"
  [ "$before" = "$after" ] || fail "the row at y=$y differs after the termination signal and recovery"
done

# A termination signal whose backup cannot be written (a file stands where
# the recovery folder was): the work is lost, and the exit code says so.
# On a row of its own: over the third stroke's cells it would change nothing.
row4=$((row3 + 6 * cell_h))
stroke "$row4"
mv "$recovery" "$out/recovery-away"
echo "not a folder" >"$recovery"
stop "the program did not end on a termination signal whose backup failed"
[ "$rc" -ne 0 ] || fail "exit code 0 although the backup failed"
grep -q "Automatic backup failed" "$out/stderr" || fail "no word of the failed backup"
echo "screenshot kept in $shot"
echo "PASS"
