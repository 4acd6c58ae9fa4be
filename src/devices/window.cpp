// window.cpp - no display yet: the screen runs headless and has no mouse.
#include "window.h"

bool winopen() { return false; }
void winclose() {}
bool winisopen() { return false; }
void winpresent(const uint8_t *, const uint32_t *) {}
void winpump() {}
bool winmouse(bool *, bool *, int *, int *) { return false; }
void winwarp(int, int) {}
void wincursor(bool) {}
