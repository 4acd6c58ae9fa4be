// strpriv.h - the string area's own half, shared by its files and by nothing
// else: the sizes, the number table, the halves, placing a record, reading one.
#pragma once

#include <cstdint>

#include "core/strings.h"

namespace strpriv {

// ---- the area (strings.cpp) ----
extern int32_t Esize;     // E, bytes in each half
extern int32_t Csize;     // C, the change offset (E - 512; may be negative)
// entry n holds the complement of its record's position, so that an entry
// never touched, zero, is empty (ESTNONE) and costs no memory
extern uint32_t *Ptab;
// both halves in one block, the second right after the first, so that a
// position is an offset into it
extern uint8_t *Halves;
extern int64_t Changept;  // CHANGE POINT (signed: C may lie before the half)
// the record number 0 held before the creation under way took it again:
// a creation copying from number 0 into number 0 reads its source there
// (the record stays in place until the next compaction, which cannot come
// before the copy)
extern EstPos Was0;
// a line read by nstgets before it becomes a text: as long as the longest
// text of a half, reserved so that only the bytes of long lines cost memory
extern uint8_t *Getsbuf;

// The steps of nstbegin for a text of fewer than 32 bytes (its prefix is one
// byte) when its number is the next free one after the rover, no compaction
// is due and the record fits: the same steps without the general searches
// and checks. ESTNONE, with nothing changed, when nstbegin must decide.
EstPos nstbeginquick(int32_t len, int32_t *num);
// nstbegin's steps for every other text: the search for a number, the
// compaction and the record that does not fit
EstPos nstbegingeneral(int32_t len, int32_t *num);
// Chooses a number and room for a record of len bytes; writes the prefix and
// points the entry at it. Returns where the text goes, or ESTNONE when it does
// not fit (the creation then yields 0, holding the empty text when it can).
// Inline, so that a creation by the quick steps makes one call.
inline EstPos nstbegin(int32_t len, int32_t *num) {
  EstPos quick = nstbeginquick(len, num);
  return quick != ESTNONE ? quick : nstbegingeneral(len, num);
}

// The steps the reading, making and writing of texts take on every call,
// kept inline: the entry of a number, and estat, estdec, nstused and
// nsttext without their calls.
inline EstPos ent(int32_t n) { return ~Ptab[n]; }
inline void setent(int32_t n, EstPos p) { Ptab[n] = ~p; }
inline uint8_t *byteat(EstPos p) { return Halves + p; }
inline int32_t recdec(EstPos rec, EstPos *text) {
  const uint8_t *p = byteat(rec);
  uint32_t len = 0;
  int shift = 0, k = 0;
  while (p[k] >= 0x50 && shift < 30) {
    len += (uint32_t)(p[k] - 0x50) << shift;
    shift += 5;
    k++;
  }
  len += (uint32_t)(p[k] - 0x30) << shift;
  if (text) *text = rec + (EstPos)k + 1;
  return (int32_t)len;
}
inline bool inuse(int32_t s) { return s >= 0 && s < Nsize && ent(s) != ESTNONE; }
inline bool textof(int32_t s, const uint8_t **text, int32_t *len) {
  if (s < 0 || s >= Nsize || ent(s) == ESTNONE) {
    *text = nullptr;
    *len = 0;
    return false;
  }
  EstPos t;
  *len = recdec(ent(s), &t);
  *text = byteat(t);
  return true;
}

}  // namespace strpriv
