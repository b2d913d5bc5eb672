#!/bin/bash
# Runs the eyedropper's window tests under a virtual X server; without one
# they would only skip. Exit 77 tells ctest the test was skipped.
set -u
tests="$1"
if ! command -v xvfb-run >/dev/null; then echo "SKIP: xvfb-run not found, no virtual X server to be had"; exit 77; fi
exec timeout 100 xvfb-run -a -s "-screen 0 800x600x24" "$tests" --gtest_filter='ScreenPickX11.*'
