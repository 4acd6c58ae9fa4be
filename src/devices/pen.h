// pen.h - the Pen area: PenINo pen records of the graphics screen,
// created zero-filled at start-up and released at shutdown.
#pragma once

#include <cstdint>

extern int16_t PenINo;

int penarea(int16_t n);  // 0, or -1 when the area can't be had
void penfree();

// Closes the mouse and the graphics screen (penclear, shutdown).
void penend();
