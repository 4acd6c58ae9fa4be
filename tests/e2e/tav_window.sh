#!/usr/bin/env bash
# tav_window.sh - the real interpreter drawing with its pen builtins on a
# private X display: the window appears, the drawing is on the screen, the
# mouse moved and clicked by xdotool is read back, penmset moves the pointer,
# and closing the window (at the prompt and inside a drawing loop) closes
# the screen as penclear does.
# usage: tav_window.sh TAV XPROBE
TAV=$1
source "$(dirname "$0")/lib.sh"
PROBE=$2
start_display
export TAV_SCREEN=$WORK/screen.png
MARK=0

# Evaluates a form at the prompt and waits for its printed value: each form
# is wrapped as (list 'qN form) so its line of output can be found.
expect() {
  local form=$1 want=$2
  for _ in $(seq 30); do
    MARK=$((MARK + 1))
    send "(list 'q$MARK $form)"
    wait_out "\(q$MARK( |\))" 50
    grep -Fq "(q$MARK $want)" "$WORK/out" && return 0
    sleep 0.1
  done
  fail "$form gave $(grep -Eo "\(q$MARK [^)]*\)?" "$WORK/out"), expected $want"
}

start_prog "$TAV"
expect "(+ 1 2)" 3
[[ -z $(xdotool search --name '^tav$' 2>/dev/null) ]] || fail "a window before any drawing"

# The filled light red box, pen units = pixels: x 20..120, y 20..70 from the
# bottom, so framebuffer rows 329..379; each pixel is 2 x 2 at scale 2.
send "(pencolor 0 12)"
send "(penbox 0 100 50)"
send "(penstyle 0 2)"
send "(penmove 0 20 20 t)"
send "(pendraw 0)"
find_window
window_geometry
((WW == 1280 && WH == 800)) || fail "the window should be 1280 x 800 at scale 2, not $WW x $WH"
at() { echo $((WX + 2 * $1)) $((WY + 2 * $2)); }
expect_pixel $(at 70 354) FF5555
expect_pixel $(at 22 331) FF5555
expect_pixel $(at 118 377) FF5555
expect_pixel $(at 10 354) 000000
expect_pixel $(at 130 354) 000000
expect_pixel $(at 70 320) 000000
expect_pixel $(at 70 390) 000000
expect_pixel $(at 320 100) 000000

# The mouse at framebuffer pixel (123, 77) is pen point (123, 399 - 77).
xdotool mousemove $(at 123 77)
expect "(penmxp) (penmyp) (penmlb) (penmrb)" "123 322 nil nil"
xdotool mousedown 1
expect "(penmlb) (penmrb)" "t nil"
xdotool mouseup 1
xdotool mousedown 3
expect "(penmlb) (penmrb)" "nil t"
xdotool mouseup 3
expect "(penmlb) (penmrb)" "nil nil"

# penmset puts the pointer at pen point (300, 100): framebuffer (300, 299).
expect "(penmset t 300 100)" t
[[ $(pointer) == "$(at 300 299)" ]] || fail "(penmset t 300 100) left the pointer at $(pointer)"
expect "(penmxp) (penmyp)" "300 100"
expect "(penmset nil)" t
[[ $("$PROBE" cursor) == hidden ]] || fail "(penmset nil) left the pointer visible"
expect "(penmset t)" t
[[ $("$PROBE" cursor) == shown ]] || fail "(penmset t) left the pointer hidden"

# Closed by the desktop while the prompt waits: the screen closes and is
# saved (TAV_SCREEN), and the mouse is gone with the window.
rm -f "$TAV_SCREEN"
"$PROBE" close "$WIN"
window_gone
expect "(penmlb) (penmxp)" "nil nil"
[[ $(head -c 8 "$TAV_SCREEN" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "closing the window did not close the screen (no picture saved in TAV_SCREEN)"

# Drawing opens it again. Closed in the middle of a drawing loop, the screen
# closes there and then; the loop's next pendraw opens it anew, which resets
# the pen scale, and that ends the loop.
send "(pendraw 0)"
find_window
expect_pixel $(at 70 354) FF5555
OLD=$WIN
expect "(penmax 100)" 100
send "(loop (pendraw 0) (if (= (penmax) 639) (return 'closed)))"
sleep 0.5
grep -q 'closed$' "$WORK/out" && fail "the drawing loop ended before the window was closed"
"$PROBE" close "$OLD"
wait_out '^(.*TAV.* )?closed$' 150
find_window  # the display may give the new window the old one's id
send "(bye)"
finish_prog
echo "tav window: all checks passed"
