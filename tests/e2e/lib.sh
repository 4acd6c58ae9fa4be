# lib.sh - a private X display (Xvfb) and a program fed line by line through
# a FIFO, for the window tests. Sourced; every failure ends the test.

set -u
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tav-e2e.XXXXXX")
XVFB_PID=
PROG_PID=
PROG_RC=0
PROBE=

fail() {
  echo "FAIL: $*" >&2
  if [[ -s $WORK/out ]]; then echo "--- program output:" >&2; tail -n 40 "$WORK/out" >&2; fi
  if [[ -s $WORK/err ]]; then echo "--- program errors:" >&2; tail -n 40 "$WORK/err" >&2; fi
  exit 1
}

stop_prog() {
  exec 7>&-
  if [[ -n $PROG_PID ]]; then
    for _ in $(seq 50); do kill -0 "$PROG_PID" 2>/dev/null || break; sleep 0.1; done
    kill "$PROG_PID" 2>/dev/null
    wait "$PROG_PID" 2>/dev/null
    PROG_RC=$?
    PROG_PID=
  fi
}

# Closes the program's input and fails unless it then ended by itself with
# exit code 0 (under the sanitizers, a leak or a fault fails here).
finish_prog() {
  stop_prog
  ((PROG_RC == 0)) || fail "the program ended with exit code $PROG_RC"
}

cleanup() {
  stop_prog
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/deps.sh installs it)"
  done
}

# Starts Xvfb on a display number it finds free itself, and points DISPLAY
# at it; WAYLAND_DISPLAY is cleared so only this display is seen. -noreset:
# a desktop always has other clients, but here the program is often the only
# one, and a server resetting as it leaves refuses it coming straight back.
start_display() {
  need Xvfb xdotool
  Xvfb -displayfd 3 -screen 0 2400x1500x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [[ -s $WORK/display ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.1
  done
  [[ -s $WORK/display ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
  unset WAYLAND_DISPLAY TAV_DISPLAY TAV_SCALE
  # No session bus here: an address that leads nowhere keeps libdbus (which
  # SDL asks for one) from trying to start a bus through the X display.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus"
}

# Runs the command with standard input from a FIFO kept open on fd 7.
start_prog() {
  rm -f "$WORK/in" "$WORK/out" "$WORK/err"
  mkfifo "$WORK/in"
  : >"$WORK/out"
  : >"$WORK/err"
  "$@" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
  PROG_PID=$!
  exec 7>"$WORK/in"
}

send() { printf '%s\n' "$1" >&7 || fail "the program stopped reading (sending $1)"; }

# Waits until the program's output matches the extended regex.
wait_out() {
  local re=$1 tries=${2:-100}
  for _ in $(seq "$tries"); do
    grep -Eq -- "$re" "$WORK/out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no output matching '$re'"
}

# Sends one command of a program that answers each with one line, and puts
# that line in ANSWER.
ask() {
  local before
  before=$(wc -l <"$WORK/out")
  send "$1"
  for _ in $(seq 100); do
    if (($(wc -l <"$WORK/out") > before)); then
      ANSWER=$(sed -n "$((before + 1))p" "$WORK/out")
      return 0
    fi
    sleep 0.1
  done
  fail "no answer to '$1'"
}

# Asks again until the answer is the one expected: the X server's events
# reach the program a moment after xdotool returns.
ask_until() {
  local cmd=$1 want=$2
  for _ in $(seq 30); do
    ask "$cmd"
    [[ $ANSWER == "$want" ]] && return 0
    sleep 0.1
  done
  fail "'$cmd' answered '$ANSWER', expected '$want'"
}

# The id of the window titled exactly "tav", waiting for it to appear.
find_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name '^tav$' 2>/dev/null | head -n 1)
    [[ -n $id ]] && { WIN=$id; return 0; }
    sleep 0.1
  done
  fail "no window titled tav appeared"
}

# Waits until no window titled "tav" is left.
window_gone() {
  for _ in $(seq 100); do
    [[ -z $(xdotool search --name '^tav$' 2>/dev/null) ]] && return 0
    sleep 0.1
  done
  fail "the window titled tav is still there"
}

# Sets WX WY WW WH: the window's place on the screen and its size.
window_geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$WIN" | grep -E '^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$')"
  WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

# Checks the screen's colour (RRGGBB) at root pixel x y, waiting a little
# for the window to be painted.
expect_pixel() {
  local x=$1 y=$2 want=$3 got
  for _ in $(seq 30); do
    got=$("$PROBE" pixel "$x" "$y") || fail "xprobe could not read pixel $x $y"
    [[ $got == "$want" ]] && return 0
    sleep 0.1
  done
  fail "pixel at $x $y is $got, expected $want"
}

# The pointer's place on the screen as "x y".
pointer() {
  xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1 \2/'
}
