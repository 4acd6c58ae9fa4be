// midiops.cpp - the MIDI builtins: queueing events written as hexadecimal
// text, the queues' fill, the rest unit, and playing the queues.
//
// None of them reports an error: a bad queue number gives unk.
#include "core/cells.h"
#include "core/reals.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "devices/deviceops.h"
#include "devices/midi.h"

namespace {

MidiQueue *queuearg(Value v) { return isnumloc(v) ? midqueue(val16(v)) : nullptr; }

int16_t modearg(Value v) { return isnumloc(v) ? val16(v) : 0; }

int hexdigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Queues the 3-byte groups of a text: two hex digits and a type. A group
// that is not (or a short last one) is skipped. The free places after the
// last group queued; -1 when none was, or when the queue filled up (the
// group that did not fit and every later one are dropped).
int16_t queuetext(MidiQueue *q, int32_t s) {
  const uint8_t *p = nstptr(s);
  int32_t n = p ? nstlen(s) : 0;
  int16_t r = -1;
  for (int32_t at = 0; at < n; at += 3) {
    if (n - at < 3) break;
    int hi = hexdigit(p[at]), lo = hexdigit(p[at + 1]);
    if (hi < 0 || lo < 0) continue;
    r = midput(q, p[at + 2], (uint8_t)(hi * 16 + lo));
    if (r < 0) break;
  }
  return r;
}

}  // namespace

Value lspmidiq(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  MidiQueue *q = queuearg(a[0]);
  if (!q) return UNKNOWN;
  Value result = UNKNOWN;
  if (isname(a[1])) result = mknum(queuetext(q, valstr(a[1])));
  if (isnumloc(a[2])) {
    int16_t mode = val16(a[2]);
    // every rest of the queue is waited out, a final one included
    for (int e; (e = midsend(q, mode)) != 0;)
      if (e < 0) midpause();
    result = mknum(0);
  }
  return result;
}

Value lspmidirest(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  MidiQueue *q = queuearg(a[0]);
  return q ? mknum(q->count) : UNKNOWN;
}

Value lspmidispace(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  MidiQueue *q = queuearg(a[0]);
  return q ? mknum(MIDPLACES - q->count) : UNKNOWN;
}

Value lspmidiinter(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return UNKNOWN;
  if (!celhasreal(a[0])) return UNKNOWN;
  midsetunit(celtoreal(a[0]));
  return a[0];
}

// Pass after pass over every queue with events; a pass in which every
// queue is resting is followed by a short sleep, so waiting out rests does
// not spin. One pass never sleeps.
Value lspmidiplay(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  int32_t passes = isnumloc(a[0]) ? valpay(a[0]) : -1;
  int16_t mode = modearg(a[1]);
  int status = 0;
  for (int32_t pass = 1; passes < 0 || pass <= passes; pass += passes < 0 ? 0 : 1) {
    status = 0;
    bool idle = true;
    for (int16_t i = 0; i < MidINo; i++) {
      MidiQueue *q = midqueue(i);
      if (!q || q->count <= 0) continue;
      int e = midsend(q, mode);
      if (e != 0) status = e;
      if (e >= 0) idle = false;
    }
    if (status == 0) break;
    if (idle && (passes < 0 || pass < passes)) midpause();
  }
  return mknum(status);
}
