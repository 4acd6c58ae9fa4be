// midi.cpp - the Midiq area's block of 278-byte queue records, the rest
// timing on the interpreter clock, and sending events to the interface.
#include "devices/midi.h"

#include <cstdio>
#include <cstdlib>

#include "core/area.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "devices/clock.h"
#include "devices/mpu.h"

namespace {

// A wait for the interface gives up after MIDWAITSTEPS sleeps of 1 ms (the
// interface itself gives up a stuck output sooner); a command is written
// at most MIDTRIES times. Rests are waited out in steps of MIDPAUSEMS.
enum { MIDWAITSTEPS = 2000, MIDTRIES = 100, MIDPAUSEMS = 4 };

MidiQueue *area;
double unit = 0.1;

FILE *tracestream() { return Errstream ? Errstream : stderr; }

// until the busy bit clears; false when it never did
bool notbusy() {
  for (int i = 0;; i++) {
    if (!(mpustatus() & MPUBUSY)) return true;
    if (i >= MIDWAITSTEPS) return false;
    timsleep(1);
    intpoll();
  }
}

void senddata(uint8_t d) {
  if (notbusy()) mpuwrite(d);
}

void sendcommand(uint8_t d) {
  for (int i = 0; i < MIDTRIES; i++) {
    if (!notbusy()) return;
    mpucommand(d);
    if (mpuread() == MPUACK) return;
    timsleep(1);
    intpoll();
  }
}

}  // namespace

int midarea(int16_t n) {
  area = static_cast<MidiQueue *>(areanew(n, MIDIQUEUEBYTES, sizeof(MidiQueue)));
  if (!area) return -1;
  MidINo = n;
  unit = 0.1;
  return 0;
}

void midfree() {
  free(area);
  area = nullptr;
  mpuend();
}

MidiQueue *midqueue(int16_t i) {
  if (!area || i < 0 || i >= MidINo) return nullptr;
  return &area[i];
}

double midunit() { return unit; }
void midsetunit(double seconds) { unit = seconds; }

int16_t midput(MidiQueue *q, uint8_t type, uint8_t data) {
  if (q->count >= MIDPLACES) return -1;
  q->types[q->head] = type;
  q->data[q->head] = data;
  q->count++;
  q->head = (int16_t)((q->head + 1) % MIDPLACES);
  return (int16_t)(MIDPLACES - q->count);
}

int16_t midget(MidiQueue *q, uint8_t *type, uint8_t *data) {
  if (q->count <= 0) return -1;
  *type = q->types[q->tail];
  *data = q->data[q->tail];
  q->count--;
  q->tail = (int16_t)((q->tail + 1) % MIDPLACES);
  return q->count;
}

void midhold(MidiQueue *q, int n) {
  double now = timnow();
  q->last = now;
  q->due = now + n * unit;
}

int midready(MidiQueue *q) {
  double now = timnow();
  if (q->last > now) {  // the clock went back: it was restarted
    q->last = now;
    q->due = now;
    return 1;
  }
  q->last = now;
  if (now < q->due) return -1;
  q->due = now;
  return 0;
}

int midsend(MidiQueue *q, int16_t mode) {
  if (midready(q) < 0) return -1;
  FILE *trace = tracestream();
  if (mode != 0) fputc('"', trace);
  bool rested = false;
  uint8_t t, d;
  while (!rested && midget(q, &t, &d) >= 0) {
    if (mode != 0) fprintf(trace, "%02X%c", d, t);
    if (t == '*' && mode >= 0) sendcommand(d);
    else if (t == ':' && mode >= 0) senddata(d);
    else if (t == '-') {
      midhold(q, d);
      rested = true;
    }
  }
  if (mode != 0) fprintf(trace, "%c\n", '"');
  return rested ? 1 : 0;
}

void midpause() {
  intpoll();
  timsleep(MIDPAUSEMS);
  intpoll();
}
