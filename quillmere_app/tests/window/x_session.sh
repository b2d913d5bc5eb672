# Sourced by the tests that drive the real window. Exit 77 tells ctest that
# a test was skipped.

# Skips without the tools; otherwise runs the calling script again inside a
# virtual X server, ended after the given seconds. Usage: x_session SECONDS TOOLS... -- ARGS...
# The screen is 1600x1000 unless the caller sets x_screen (e.g. 1400x900x24).
x_session() {
  local seconds=$1
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    command -v "$1" >/dev/null || { echo "SKIP: $1 not found, no virtual X server to be had"; exit 77; }
    shift
  done
  shift
  command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not found, no virtual X server to be had"; exit 77; }
  [ -n "${QUILLMERE_IN_X_SESSION:-}" ] && return 0
  export QUILLMERE_IN_X_SESSION=1
  exec timeout "$seconds" "$(dirname "${BASH_SOURCE[0]}")/virtual_x.sh" "${x_screen:-1600x1000x24}" "$0" "$@"
}

# Waits for the window of process $1 whose title ends in "Quillmere" and sets
# window_id, wx, wy, ww and wh; returns 1 when the process ended or no window came.
# Only a window the process owns will do: another program's window of the
# same title (one ended a moment ago, whose window the server has not yet
# taken away) would take the keys sent to this one.
find_window() {
  local info id
  window_id=""
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 1
    # The search ignores case, and GTK's hidden leader window is "quillmere".
    for id in $(xdotool search --all --pid "$1" --name 'Quillmere$' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == *Quillmere ]] && { window_id="$id"; break; }
    done
    [ -n "$window_id" ] && break
    sleep 0.2
  done
  [ -n "$window_id" ] || return 1
  info="$(xwininfo -id "$window_id")"
  wx="$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")"
  wy="$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")"
  ww="$(awk '/Width:/{print $2}' <<<"$info")"
  wh="$(awk '/Height:/{print $2}' <<<"$info")"
}

# Makes $out, a private folder for the test's files and the program's
# settings, so that no folder of the person running the tests is read or
# written. At exit the program started as $pid is killed, the command given
# (if any) runs, and the folder goes.
private_folder() {
  out="$(mktemp -d)"
  pid=""
  private_folder_at_exit="${1:-}"
  trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; eval "$private_folder_at_exit"; rm -rf "$out"' EXIT
  export XDG_CONFIG_HOME="$out/config"
  unset APPDATA
}

# end_program [SECONDS]: sends the program $pid a termination signal and waits
# for it to end (default 60 s); sets rc to its exit code and clears pid, or
# returns 1 while it still runs.
end_program() {
  kill -TERM "$pid"
  for _ in $(seq 1 $((${1:-60} * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"; rc=$?; pid=""
}

# The program's state report: with QUILLMERE_STATE_FILE set the program keeps
# in that file where its window and widgets are, what they hold and its state
# (tab-separated lines: window, panel, widget, state, frames; a state line
# also says from which frame on it held its value), rewritten when something
# changes. These wait on it; each gives up after SECONDS (default
# 60) or when the program $pid has ended, returning 1.
state_report_on() { export QUILLMERE_STATE_FILE="$out/state"; }

# Prints the value of the state NAME.
report_state() {
  awk -F'\t' -v n="$1" '$1 == "state" && $2 == n {print $3; exit}' "$QUILLMERE_STATE_FILE" 2>/dev/null
}

# Prints the frame that first showed the present value of the state NAME.
report_since() {
  awk -F'\t' -v n="$1" '$1 == "state" && $2 == n {print $4; exit}' "$QUILLMERE_STATE_FILE" 2>/dev/null
}

# wait_state NAME VALUE [SECONDS]
wait_state() {
  local deadline=$((SECONDS + ${3:-60}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(report_state "$1")" = "$2" ] && return 0
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 1
    sleep 0.05
  done
  echo "waited ${3:-60} s for $1 to be $2; it is '$(report_state "$1")'"
  return 1
}

# Prints the report, for a failing test's log.
show_report() {
  [ -n "${QUILLMERE_STATE_FILE:-}" ] || return 0
  echo "the program's state:"
  sed 's/^/  /' "$QUILLMERE_STATE_FILE" 2>/dev/null
}

# find_widget NAME: the last widget of that name on the screen; sets rx, ry,
# rw, rh (its rectangle), cx, cy (its centre) and widget_value.
find_widget() {
  local line
  line="$(awk -F'\t' -v n="$1" '$1 == "window" {x = $2; y = $3}
    $1 == "widget" && $2 == n {found = (x + $3) " " (y + $4) " " $5 " " $6 " " $7}
    END {if (found != "") print found}' "$QUILLMERE_STATE_FILE" 2>/dev/null)"
  [ -n "$line" ] || return 1
  read -r rx ry rw rh widget_value <<<"$line"
  cx=$((rx + rw / 2))
  cy=$((ry + rh / 2))
}

# wait_widget NAME [VALUE] [SECONDS]: until the widget is reported (holding VALUE when given).
wait_widget() {
  local deadline=$((SECONDS + ${3:-60}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    find_widget "$1" && { [ -z "${2:-}" ] || [ "$widget_value" = "$2" ]; } && return 0
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 1
    sleep 0.05
  done
  echo "waited ${3:-60} s for the widget $1${2:+ holding $2}"
  return 1
}

# find_panel NAME: a toolkit window's rectangle on the screen (px, py, pw, ph).
find_panel() {
  local line
  line="$(awk -F'\t' -v n="$1" '$1 == "window" {x = $2; y = $3}
    $1 == "panel" && $2 == n {print x + $3, y + $4, $5, $6; exit}' "$QUILLMERE_STATE_FILE" 2>/dev/null)"
  [ -n "$line" ] || return 1
  read -r px py pw ph <<<"$line"
}

# move_pointer X Y: moves the pointer to that screen point and waits until the
# window has drawn a frame that saw it there.
move_pointer() {
  local wx0 wy0
  read -r wx0 wy0 <<<"$(awk -F'\t' '$1 == "window" {print $2, $3; exit}' "$QUILLMERE_STATE_FILE" 2>/dev/null)"
  xdotool mousemove --sync "$1" "$2"
  wait_state pointer "$(($1 - ${wx0:-0})) $(($2 - ${wy0:-0}))" 30
}

# park_pointer: moves the pointer into the window's bottom left corner, off
# the canvas and its hover outline, one pixel beside where it rests if it is
# there already, and waits for the frame that saw it: every event sent before
# has been handled then.
park_pointer() {
  local x y w h at
  read -r x y w h <<<"$(awk -F'\t' '$1 == "window" {print $2, $3, $4, $5; exit}' "$QUILLMERE_STATE_FILE" 2>/dev/null)"
  [ -n "${h:-}" ] || return 1
  at=5
  [ "$(report_state pointer)" = "$at $((h - 5))" ] && at=6
  move_pointer $((x + at)) $((y + h - 5))
}

# click_widget NAME [VALUE]: waits until the widget is reported (enabled, or
# holding VALUE) and clicks its centre once a frame has seen the pointer there.
click_widget() {
  wait_widget "$1" "${2:-enabled}" || return 1
  move_pointer "$cx" "$cy" || return 1
  xdotool click 1
}

# wait_no_widget NAME [SECONDS]: until no widget of that name is reported.
wait_no_widget() {
  local deadline=$((SECONDS + ${2:-60}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    find_widget "$1" || return 0
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 1
    sleep 0.05
  done
  echo "waited ${2:-60} s for the widget $1 to go"
  return 1
}

# wait_file_dialog TITLE [SECONDS]: until a native dialog of that title is
# mapped on the screen (GTK makes its window a while before it shows it);
# sets dialog to its window id.
wait_file_dialog() {
  local deadline=$((SECONDS + ${2:-60}))
  dialog=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    dialog="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
    [ -n "$dialog" ] && return 0
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 1
    sleep 0.1
  done
  echo "waited ${2:-60} s for a dialog titled $1"
  return 1
}

# give_file_path WINDOW PATH: types the path into a GTK file dialog's location
# field (Ctrl+L opens it) and Enter once the dialog holds the keyboard focus,
# again while the dialog stays (it may not have taken the keys yet), until it
# has gone; 1 when it never showed or never went.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
give_file_path() {
  for _ in $(seq 1 300); do viewable "$1" && break; sleep 0.1; done
  viewable "$1" || { echo "the dialog $1 never showed"; return 1; }
  for _ in 1 2 3 4 5; do
    viewable "$1" || return 0
    xdotool windowfocus --sync "$1" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ] || { sleep 0.5; continue; }
    # Ctrl+A: on a second try the field may already be open and hold text.
    xdotool key ctrl+l ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    for _ in $(seq 1 100); do
      viewable "$1" || return 0
      sleep 0.1
    done
  done
  return 1
}
