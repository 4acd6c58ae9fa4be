// midi.h - the Midiq area: MidINo MIDI event queues, created zero-filled at
// start-up and released at shutdown, and their playback on the interface.
#pragma once

#include <cstdint>

#include "core/settings.h"

enum { MIDIQUEUEBYTES = 278, MIDPLACES = 128 };

// A ring of events: place i holds a type character and a data byte.
struct MidiQueue {
  uint8_t types[MIDPLACES];
  uint8_t data[MIDPLACES];
  int16_t head;   // the place the next event is written to
  int16_t tail;   // the oldest event
  double last;    // clock reading at the last timing check
  double due;     // clock time at which the current rest ends
  int16_t count;  // events queued
};

int midarea(int16_t n);  // 0, or -1 when the area can't be had
// Releases the queues without sending what is left, and shuts the
// interface down (which writes the recording, if one is asked for).
void midfree();

// queue i, or nullptr when i is not a queue number (or there is no area)
MidiQueue *midqueue(int16_t i);

// seconds of one rest step (0.1 at start-up)
double midunit();
void midsetunit(double seconds);

// free places left after queueing, or -1 when the queue is full
int16_t midput(MidiQueue *q, uint8_t type, uint8_t data);
// events left after taking the oldest, or -1 when there was none
int16_t midget(MidiQueue *q, uint8_t *type, uint8_t *data);
// starts a rest of n units from now
void midhold(MidiQueue *q, int n);
// -1 still resting, 0 ready, 1 ready because the clock went back
int midready(MidiQueue *q);
// Sends the events of a queue up to and including the next rest: -1 still
// resting (nothing sent), 1 a rest was started, 0 the queue ran empty.
// Mode 0 is silent, any other traces the call on the error stream, and a
// negative mode sends nothing to the interface.
int midsend(MidiQueue *q, int16_t mode);
// One step of waiting out a rest: a few milliseconds of sleep. An interrupt
// ends the wait (by unwinding, as every evaluation step does).
void midpause();
