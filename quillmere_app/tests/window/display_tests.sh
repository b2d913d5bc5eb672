#!/bin/bash
# Runs the tests that need an X display (the GTK thread, the eyedropper's
# window) under a virtual X server; without one they would only skip.
# Exit 77 tells ctest the test was skipped.
set -u
tests="$1"
filter="$2"
if ! command -v Xvfb >/dev/null; then echo "SKIP: Xvfb not found, no virtual X server to be had"; exit 77; fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# GTK would otherwise look for the person's own settings and session bus.
export XDG_CONFIG_HOME="$out/config" XDG_RUNTIME_DIR="$out" NO_AT_BRIDGE=1
# A locale other than "C", as a person's would be.
export LC_ALL=C.UTF-8
timeout 100 "$(dirname "$0")/virtual_x.sh" 800x600x24 "$tests" --gtest_filter="$filter" >"$out/log" 2>&1
rc=$?
cat "$out/log"
# A test that skipped itself under the virtual display did not run.
if grep -q '^\[  SKIPPED \]' "$out/log"; then echo "FAIL: a display test skipped itself under Xvfb"; exit 1; fi
exit "$rc"
