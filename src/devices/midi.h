// midi.h - the Midiq area: MidINo MIDI event queues, created zero-filled
// at start-up and released at shutdown.
#pragma once

#include <cstdint>

extern int16_t MidINo;

int midarea(int16_t n);  // 0, or -1 when the area can't be had
void midfree();
