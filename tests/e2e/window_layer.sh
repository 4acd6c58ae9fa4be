#!/usr/bin/env bash
# window_layer.sh - the window layer alone on a private X display: opening,
# the picture at scale 2 and 3, repainting, the mouse, the pointer, closing
# from the desktop at the prompt and in the middle of a drawing loop.
# usage: window_layer.sh HARNESS XPROBE
HARNESS=$1
source "$(dirname "$0")/lib.sh"
PROBE=$2
start_display

# No display offered: nothing opens and there is no mouse.
for env in "TAV_DISPLAY=none" "DISPLAY=" "-u DISPLAY"; do
  got=$(printf 'open\nmouse\nisopen\n' | env $env "$HARNESS" 2>&1)  || fail "with $env the harness failed: $got"
  [[ $got == $'open 0\nmouse none\nisopen 0 idle 0' ]] || fail "with $env: $got"
done

start_prog "$HARNESS"
ask open
[[ $ANSWER == "open 1" ]] || fail "open answered '$ANSWER'"
ask isopen
[[ $ANSWER == "isopen 1 idle 1" ]] || fail "an open window must set the console's idle hook: $ANSWER"
find_window
window_geometry
((WW == 1280 && WH == 800)) || fail "default scale 2 should make 1280 x 800, not $WW x $WH"

# A light red 100 x 50 box at the top left and one yellow pixel at (100, 50):
# each framebuffer pixel is a 2 x 2 square.
ask "fill 0 0 99 49 12"
ask "fill 100 50 100 50 14"
ask present
expect_pixel $WX $WY FF5555
expect_pixel $((WX + 199)) $((WY + 99)) FF5555
expect_pixel $((WX + 200)) $((WY + 98)) 000000
expect_pixel $((WX + 198)) $((WY + 100)) 000000
expect_pixel $((WX + 200)) $((WY + 100)) FFFF55
expect_pixel $((WX + 201)) $((WY + 101)) FFFF55
expect_pixel $((WX + 202)) $((WY + 101)) 000000
expect_pixel $((WX + 201)) $((WY + 102)) 000000

# Covered and uncovered while the harness waits for its next line: only the
# console's idle hook can paint the box again.
"$PROBE" cover $WX $WY 300 300 || fail "xprobe cover failed"
expect_pixel $((WX + 10)) $((WY + 10)) FF5555
expect_pixel $((WX + 200)) $((WY + 100)) FFFF55

# The mouse in framebuffer pixels: window point / 2.
xdotool mousemove $((WX + 2 * 123 + 1)) $((WY + 2 * 77 + 1))
ask_until mouse "mouse 0 0 123 77"
xdotool mousedown 1
ask_until mouse "mouse 1 0 123 77"
xdotool mouseup 1
ask_until mouse "mouse 0 0 123 77"
xdotool mousedown 3
ask_until mouse "mouse 0 1 123 77"
xdotool mouseup 3
ask_until mouse "mouse 0 0 123 77"
xdotool mousemove $((WX + 1279)) $((WY + 799))
ask_until mouse "mouse 0 0 639 399"

# Warping puts the pointer at pixel x scale, and the mouse reads it back.
ask "warp 300 150"
[[ $(pointer) == "$((WX + 600)) $((WY + 300))" ]] || fail "warp 300 150 left the pointer at $(pointer)"
ask_until mouse "mouse 0 0 300 150"
ask "warp 0 0"
[[ $(pointer) == "$WX $WY" ]] || fail "warp 0 0 left the pointer at $(pointer)"
ask_until mouse "mouse 0 0 0 0"
ask "warp 5000 -7"
[[ $(pointer) == "$((WX + 1278)) $WY" ]] || fail "warp 5000 -7 should stop at the edge: $(pointer)"

# The pointer's image over the window: none while hidden.
ask "warp 320 200"
ask "cursor 0"
[[ $("$PROBE" cursor) == hidden ]] || fail "cursor 0 left the pointer visible"
ask "cursor 1"
[[ $("$PROBE" cursor) == shown ]] || fail "cursor 1 left the pointer hidden"

# The desktop closes the window while the harness waits at its prompt.
"$PROBE" close "$WIN"
window_gone
ask isopen
[[ $ANSWER == "isopen 0 idle 0" ]] || fail "after closing: $ANSWER"
ask mouse
[[ $ANSWER == "mouse none" ]] || fail "no window, no mouse: $ANSWER"

# ... and in the middle of a drawing loop that would run for hours: the
# loop's own presents take the close request.
ask open
[[ $ANSWER == "open 1" ]] || fail "reopening answered '$ANSWER'"
find_window
send "burst 100000000"
sleep 0.5
"$PROBE" close "$WIN"
wait_out '^burst [0-9]+ closed$' 150
window_gone
ask isopen
[[ $ANSWER == "isopen 0 idle 0" ]] || fail "after closing in a loop: $ANSWER"
finish_prog

# TAV_SCALE: 3 makes 1920 x 1200 with 3 x 3 squares; bad values give 2.
export TAV_SCALE=3
start_prog "$HARNESS"
ask open
find_window
window_geometry
((WW == 1920 && WH == 1200)) || fail "TAV_SCALE=3 should make 1920 x 1200, not $WW x $WH"
ask "fill 10 10 10 10 9"
ask present
expect_pixel $((WX + 30)) $((WY + 30)) 5555FF
expect_pixel $((WX + 32)) $((WY + 32)) 5555FF
expect_pixel $((WX + 33)) $((WY + 32)) 000000
expect_pixel $((WX + 29)) $((WY + 30)) 000000
xdotool mousemove $((WX + 3 * 200 + 2)) $((WY + 3 * 100))
ask_until mouse "mouse 0 0 200 100"
finish_prog
for bad in 0 9 -1 x 2.5 ""; do
  export TAV_SCALE=$bad
  start_prog "$HARNESS"
  ask open
  find_window
  window_geometry
  ((WW == 1280 && WH == 800)) || fail "TAV_SCALE='$bad' should fall back to 2, gave $WW x $WH"
  finish_prog
  window_gone
done
echo "window layer: all checks passed"
