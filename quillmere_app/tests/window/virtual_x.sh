#!/bin/bash
# Runs a command inside a virtual X server of its own. The server picks a free
# display itself (-displayfd), so tests started side by side never race for
# one display as "xvfb-run -a" does.
#   virtual_x.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
# Exit 77 tells ctest that the test was skipped.
set -u
size="$1"
shift
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not found, no virtual X server to be had"; exit 77; }
dir="$(mktemp -d)"
xpid=""
cpid=""
trap '[ -n "$cpid" ] && kill "$cpid" 2>/dev/null; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
mkfifo "$dir/display"
# The session has no message bus: GTK's accessibility bridge would fork the
# program to start one, and under the sanitizers that fork can hang before
# it runs anything, holding the program's X connection, so that a killed
# program's window stays on the screen and the fork stays behind.
export NO_AT_BRIDGE=1
# -noreset: by default the server resets when its last client leaves, and a
# test that stops the program and starts it again can meet the reset and
# fail to open the display.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$size" 3>"$dir/display" >"$dir/log" 2>&1 &
xpid=$!
number=""
read -r -t 30 number <"$dir/display"
if [ -z "$number" ]; then echo "FAIL: the virtual X server did not start"; cat "$dir/log"; exit 1; fi
# In the background, so that a TERM from timeout reaches the trap at once.
DISPLAY=":$number" "$@" &
cpid=$!
wait "$cpid"
rc=$?
cpid=""
exit "$rc"
