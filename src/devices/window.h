// window.h - the screen's window on the desktop and the mouse inside it:
// present when a display exists, absent when running headless.
#pragma once

#include <cstdint>

enum { WINW = 640, WINH = 400, WINCOLOURS = 16 };
// The window shows each framebuffer pixel as a square of scale x scale
// screen pixels; TAV_SCALE chooses the scale within these bounds.
enum { WINSCALEMIN = 1, WINSCALEMAX = 8, WINSCALEDEFAULT = 2 };

// Opens the window titled "tav" when a display exists and TAV_DISPLAY is not
// "none"; true when the window is open afterwards.
bool winopen();
void winclose();
bool winisopen();
// Shows a WINW x WINH framebuffer of colour numbers, row by row from the
// top, each looked up in the palette (WINCOLOURS entries of 0xRRGGBB; a
// colour number is taken modulo WINCOLOURS). The picture is copied at once
// and put on the screen at most every 16 ms; a frame held back is shown by
// the next call, the next mouse query or the prompt's winpump.
void winpresent(const uint8_t *pixels, const uint32_t *palette);
// Takes the window's events and redraws it; the console calls it while the
// prompt waits. Closing the window closes the screen as penclear does.
void winpump();
// The mouse, present exactly when the window is: the buttons and the
// position in framebuffer pixels. False (nothing written) without a window.
bool winmouse(bool *left, bool *right, int *x, int *y);
void winwarp(int x, int y);
void wincursor(bool shown);

// The scale a TAV_SCALE text asks for: a whole number from WINSCALEMIN to
// WINSCALEMAX, else (no text, not a number, out of range) WINSCALEDEFAULT.
int winscale(const char *text);
// A point of the window's client area (screen pixels) as a framebuffer
// pixel: divided by the scale and held inside the framebuffer.
void winpixel(int wx, int wy, int scale, int *x, int *y);
// Whether the environment offers a display to open a window on: TAV_DISPLAY
// is not "none" and DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool windisplayed();
