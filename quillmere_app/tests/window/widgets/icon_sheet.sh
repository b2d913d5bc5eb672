#!/bin/bash
# Opens the icon sheet under a virtual X server and keeps a screenshot of it
# (the second argument) for a person to look at; it is not compared with
# anything. Exit 77 tells ctest the test was skipped.
set -u
program="$1"
shot="$2"
for tool in Xvfb xwininfo import; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool not found, no virtual X server to be had"; exit 77; fi
done
if [ "${QUILLMERE_SHEET_INNER:-}" != 1 ]; then
  export QUILLMERE_SHEET_INNER=1
  exec timeout 100 "$(dirname "$0")/../virtual_x.sh" 1600x1000x24 "$0" "$program" "$shot"
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$program" >"$out/stdout" 2>"$out/stderr" &
pid=$!
found=""
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "FAIL: icon sheet exited early"; cat "$out/stderr"; exit 1; fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"Quillmere icons"'; then found=1; break; fi
  sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: no window titled Quillmere icons"; kill "$pid"; exit 1; }
sleep 2
import -window root "$shot" || { echo "FAIL: screenshot"; kill "$pid"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: icon sheet did not close on request"; kill -9 "$pid"; exit 1; fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat "$out/stderr"; exit 1; }
echo "icon sheet kept in $shot"
echo "PASS"
