// smf.cpp - grouping raw MIDI bytes into the events of a format 0 Standard
// MIDI File. On the wire a data byte may lean on the running status and a
// system exclusive message runs until any status byte; in the file every
// event stands alone, so each message is written whole, with its status.
#include "devices/smf.h"

#include <cstring>

namespace {

constexpr int32_t SMFMAXDELTA = 0x0FFFFFFF;  // the largest variable-length number

// data bytes after a channel status, by its high nibble (0x8 to 0xE)
int8_t channellen(uint8_t status) {
  uint8_t kind = status >> 4;
  return (kind == 0xC || kind == 0xD) ? 1 : 2;
}

// data bytes after a system common status 0xF1 to 0xF6
const int8_t COMMONLEN[6] = {1, 2, 1, 0, 0, 0};

void put(SmfRecord *r, const uint8_t *bytes, int32_t n) {
  if (!r->events || r->failed) return;
  if (fwrite(bytes, 1, (size_t)n, r->events) != (size_t)n) {
    r->failed = true;
    return;
  }
  r->length += n;
}

void putnumber(SmfRecord *r, int32_t v) {
  uint8_t out[4];
  int n = 0;
  for (int shift = 21; shift > 0; shift -= 7)
    if (n || (v >> shift)) out[n++] = (uint8_t)(0x80 | ((v >> shift) & 0x7F));
  out[n++] = (uint8_t)(v & 0x7F);
  put(r, out, n);
}

// the delta time of an event stamped with the time of the byte in hand
void putdelta(SmfRecord *r) {
  putnumber(r, r->now - r->written);
  r->written = r->now;
}

void putevent(SmfRecord *r, const uint8_t *bytes, int32_t n) {
  putdelta(r);
  put(r, bytes, n);
}

// bytes the file has no event for (system common, real time) go out as an
// escape: F7, their count, the bytes
void putescape(SmfRecord *r, const uint8_t *bytes, int32_t n) {
  putdelta(r);
  uint8_t f7 = 0xF7;
  put(r, &f7, 1);
  putnumber(r, n);
  put(r, bytes, n);
}

// The exclusive bytes collected so far as one packet: the first starts with
// F0, any later one (a long message split up) with F7.
void putpacket(SmfRecord *r) {
  putdelta(r);
  uint8_t lead = r->continued ? 0xF7 : 0xF0;
  put(r, &lead, 1);
  putnumber(r, r->syslen);
  put(r, r->sysbuf, r->syslen);
  r->continued = true;
  r->syslen = 0;
}

void sysadd(SmfRecord *r, uint8_t b) {
  if (r->syslen == SMFSYSEX) putpacket(r);
  r->sysbuf[r->syslen++] = b;
}

// an exclusive message ends with its F7, written even when another status
// byte or the end of the recording cut it short
void sysend(SmfRecord *r) {
  sysadd(r, 0xF7);
  putpacket(r);
  r->sysex = false;
}

void advance(SmfRecord *r, int32_t tick) {
  if (!r->started) {
    r->started = true;
    r->clock = tick;
    return;
  }
  // a clock that went back (restarted) adds nothing: times never decrease
  if (tick > r->clock) {
    int64_t now = (int64_t)r->now + (tick - r->clock);
    r->now = now > SMFMAXDELTA ? SMFMAXDELTA : (int32_t)now;
  }
  r->clock = tick;
}

void complete(SmfRecord *r) {
  if (r->msg[0] >= 0xF0) putescape(r, r->msg, r->have);
  else putevent(r, r->msg, r->have);
  r->have = 0;
}

void databyte(SmfRecord *r, uint8_t b) {
  if (r->have == 0) {
    if (!r->status) return;  // a stray data byte: no status to go with it
    r->msg[0] = r->status;
    r->have = 1;
    r->need = (int8_t)(1 + channellen(r->status));
  }
  r->msg[r->have++] = b;
  if (r->have == r->need) complete(r);
}

void statusbyte(SmfRecord *r, uint8_t b) {
  r->have = 0;  // a message cut short by a status byte is lost
  if (b == 0xF0) {
    r->status = 0;
    r->sysex = true;
    r->continued = false;
    r->syslen = 0;
    return;
  }
  if (b == 0xF7) {  // the end of an exclusive message that never began
    r->status = 0;
    return;
  }
  r->msg[0] = b;
  r->have = 1;
  if (b > 0xF0) {  // system common: cancels the running status
    r->status = 0;
    r->need = (int8_t)(1 + COMMONLEN[b - 0xF1]);
    if (r->need == 1) complete(r);
    return;
  }
  r->status = b;
  r->need = (int8_t)(1 + channellen(b));
}

void putbe(FILE *out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) putc((int)((v >> (8 * i)) & 0xFF), out);
}

}  // namespace

void smfstart(SmfRecord *r, FILE *events) {
  memset(r, 0, sizeof *r);
  r->events = events;
}

void smfbyte(SmfRecord *r, uint8_t b, int32_t tick) {
  advance(r, tick);
  if (b >= 0xF8) {
    // real time bytes may fall anywhere on the wire; inside an exclusive
    // message the file could not tell their escape from a continuation
    if (!r->sysex) putescape(r, &b, 1);
    return;
  }
  if (r->sysex) {
    if (b < 0x80) {
      sysadd(r, b);
      return;
    }
    sysend(r);
    if (b == 0xF7) return;
  }
  if (b < 0x80) databyte(r, b);
  else statusbyte(r, b);
}

bool smfwrite(SmfRecord *r, FILE *out) {
  if (r->sysex) sysend(r);
  r->have = 0;
  static const uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, (SMFTEMPO >> 16) & 0xFF,
                                  (SMFTEMPO >> 8) & 0xFF, SMFTEMPO & 0xFF};
  static const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  fputs("MThd", out);
  putbe(out, 6, 4);
  putbe(out, 0, 2);  // format 0: one track
  putbe(out, 1, 2);
  putbe(out, SMFDIVISION, 2);
  fputs("MTrk", out);
  putbe(out, (uint32_t)(sizeof tempo + r->length + sizeof end), 4);
  fwrite(tempo, 1, sizeof tempo, out);
  bool ok = !r->failed;
  if (r->events && r->length > 0) {
    fflush(r->events);
    rewind(r->events);
    uint8_t buf[4096];
    int32_t left = r->length;
    while (left > 0) {
      size_t want = left < (int32_t)sizeof buf ? (size_t)left : sizeof buf;
      size_t got = fread(buf, 1, want, r->events);
      if (got == 0) break;
      fwrite(buf, 1, got, out);
      left -= (int32_t)got;
    }
    if (left > 0) ok = false;
    fseek(r->events, 0, SEEK_END);
  }
  fwrite(end, 1, sizeof end, out);
  return ok && !ferror(out);
}

void smfclose(SmfRecord *r) {
  if (r->events) fclose(r->events);
  r->events = nullptr;
}
