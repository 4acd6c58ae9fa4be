// window.h - the screen's window on the desktop and the mouse inside it:
// present when a display exists, absent when running headless.
#pragma once

#include <cstdint>

enum { WINW = 640, WINH = 400 };

// Opens the window titled "tav" when a display exists and TAV_DISPLAY is not
// "none"; true when the window is open afterwards.
bool winopen();
void winclose();
bool winisopen();
// Shows a WINW x WINH framebuffer of colour numbers, row by row from the
// top, each looked up in the palette (0xRRGGBB).
void winpresent(const uint8_t *pixels, const uint32_t *palette);
// Takes the window's events and redraws it; the console calls it while the
// prompt waits. Closing the window closes the screen as penclear does.
void winpump();
// The mouse, present exactly when the window is: the buttons and the
// position in framebuffer pixels. False (nothing written) without a window.
bool winmouse(bool *left, bool *right, int *x, int *y);
void winwarp(int x, int y);
void wincursor(bool shown);
