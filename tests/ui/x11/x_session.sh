# shellcheck shell=bash
# Sourced by the scenarios: a private X server (Xvfb) with a window manager
# (openbox), and the bounded waits, key presses and screenshots the scenarios
# use. Both servers end with the scenario however it ends (the EXIT trap), and
# every wait has a bound: a window that never shows fails the scenario.
set -euo pipefail

x11_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
x_pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

stop_x_session() {
  local pid
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "${x_work:-}"
}

# retry TRIES COMMAND...: runs the command every tenth of a second until it
# succeeds, at most TRIES times.
retry() {
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

has_line() { [ -s "$1" ] && grep -q '^[0-9][0-9]*$' "$1"; }
x_ready() { xprop -root >/dev/null 2>&1; }
# wm_running_as PID: that openbox runs and has announced itself on the root
# window (with -noreset a dead one's announcement could stay).
wm_running_as() {
  kill -0 "$1" 2>/dev/null && grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)"
}

# start_x_session: Xvfb on a display number it picks itself (-displayfd),
# then openbox; DISPLAY is set for what follows, Qt is told to draw on it,
# and the scenario works in the scratch folder x_work (removed at the end).
start_x_session() {
  local tool
  for tool in Xvfb openbox xdotool xprop xwininfo xwd; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  x_work=$(mktemp -d)
  trap stop_x_session EXIT
  local work=$x_work
  : >"$work/display"
  # -noreset: the server would reset (and refuse connections for a moment)
  # each time its last client leaves, such as the readiness probe below.
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$work/display" \
    2>"$work/xvfb.log" &
  x_pids+=($!)
  retry 100 has_line "$work/display" || fail "Xvfb gave no display number: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  # The number can come before the server takes connections (several
  # servers starting at once): a client that comes too early gives up.
  retry 100 x_ready || fail "Xvfb on $DISPLAY takes no connection: $(cat "$work/xvfb.log")"
  # A server just started among others may still refuse a first client:
  # openbox, which then ends at once, is started again (a bounded number of
  # times) until it runs.
  local tries
  for ((tries = 0; tries < 5; tries++)); do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    local wm=$!
    if retry 50 wm_running_as "$wm"; then
      x_pids+=("$wm")
      return 0
    fi
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  done
  fail "openbox did not start on $DISPLAY: $(cat "$work/openbox.log"); Xvfb: $(cat "$work/xvfb.log")"
}

# window_named TITLE: the id of the first mapped window whose title matches
# the regular expression, waiting up to ten seconds for it.
window_named() {
  local id
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "no window named '$1' showed"
}

# activate WINDOW: the window manager makes it the active window, so that the
# keys that follow go to it through the server's own focus.
activate() {
  timeout 10 xdotool windowactivate --sync "$1" >/dev/null || fail "window $1 was not activated"
}

# screenshot FILE.png: the whole screen as the X server holds it.
screenshot() {
  xwd -root -silent >"${1%.png}.xwd" || fail "xwd could not read the screen"
  python3 "$x11_dir/screen_pixels.py" png "${1%.png}.xwd" "$1"
  rm -f "${1%.png}.xwd"
}

# geometry WINDOW: "x y width height" of the window's inside on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
