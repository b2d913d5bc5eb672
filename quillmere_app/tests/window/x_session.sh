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

# Waits for the window of process $1 (its title ends in "Quillmere"; GTK's
# hidden leader window has only the class) and sets
# window_id, wx, wy, ww and wh; returns 1 when the process ended or no window came.
find_window() {
  local info
  window_id=""
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 1
    window_id="$(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "[^"]*Quillmere":/{print $1; exit}')"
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
