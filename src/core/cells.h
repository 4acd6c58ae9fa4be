// cells.h - the cell area of pairs: allocation and release, ownership-based
// copies, list access, association and binding lists, comparison and dumps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/value.h"

// the area (cells.cpp; made with the copy's walk block by celini, celinit.cpp)
// the most pairs: the last word's location is the largest payload
enum : int32_t { CELMAXPAIRS = 1 << 26, CELDESIGNPAIRS = 8191 };
int celini(int32_t pairs);  // 0, or -1 when the blocks can't be had
void celend();
int32_t celsize();
int32_t celfrees();
int32_t celwords();           // W
Value *celword(int32_t loc);  // word loc, 0 <= loc < W (caller checks)

// allocation and release (cells.cpp)
int32_t celnew();
// where the next-fit search goes on: the pair handed out (or skipped) last
int32_t celrover();
int32_t celsnew(int32_t n);
int32_t celvec(int32_t n);
int32_t celcons(Value car, Value cdr);
void celfree(Value *slot);
void celdel(int32_t loc);
// the word handed out after a location error: reads give NIL
Value *celscratch();
// what the scratch word holds now, without resetting it
Value celscratchword();

// copying (celcopy.cpp)
int32_t celcpy(int32_t loc);
// names and lists own their text or pairs; every other value owns nothing
// and is its own copy: that case is inline
inline bool celowns(Value v) {
  int t = valtag(v);
  return t == SYMBOL || t == STRING || t == LIST;
}
Value celdupowned(Value v);
inline Value celdup(Value v) { return celowns(v) ? celdupowned(v) : v; }

// list access (lists.cpp). The car and cdr words are reached on every step
// of every walk, so the check of the location is inline
extern Value *Celarea;
extern int32_t Celwords;
// A whole payload inside the area is the same location at any width (an
// area of the original size has fewer than 32768 words), so only a payload
// outside it, or odd, goes to lstfarword: the car (half 0) or cdr (half 1)
// word read by width, or the scratch word after the location error.
[[gnu::cold]] Value *lstfarword(const char *routine, Value v, int half);
inline Value *lstcarptr(Value v) {
  int32_t l = valpay(v);
  if ((uint32_t)l >= (uint32_t)Celwords || (l & 1)) return lstfarword("lstcarptr", v, 0);
  return &Celarea[l];
}
inline Value *lstcdrptr(Value v) {
  int32_t l = valpay(v);
  if ((uint32_t)l >= (uint32_t)Celwords || (l & 1)) return lstfarword("lstcdrptr", v, 1);
  return &Celarea[l + 1];
}
Value lstcar(Value v);
Value lstcdr(Value v);
Value *lstnthptr(int32_t n, Value v);
Value lstnth(int32_t n, Value v);
Value lstcons(Value car, Value cdr);
Value *lstpush(Value v, Value *slot);  // nullptr when no pair was free (v is then released)
// An evaluation's hand-over: v is registered among the local temporaries,
// a copy of it is made, the temporaries are released and the copy is
// registered in temps and returned (UNKNOWN when no pair was free). A value
// that owns nothing needs neither copy nor release: its registration is a
// pair taken and given back, done to the allocator without touching it.
Value lsthand(Value v, Value *local, Value *temps);
int32_t lstlen(Value v);
inline bool lstp(Value v) { return islist(v); }
Value celrev(Value v);

// comparison (lists.cpp)
bool celequal(Value a, Value b);
bool celnumis(Value v, int16_t k);
bool celnameis(Value v, const char *text);

// association and binding lists (bindings.cpp)
Value lstassoc(Value key, Value list);
Value *lstassocptr(Value key, Value *slot);
Value lstget(Value key, Value list);
Value *lstslot(Value key, Value *slot);
void lstdel(Value key, Value *slot);
Value *lstlevptr(Value level, Value list);
Value *lstlevset(Value level, Value *slot);

// diagnostics (celdump.cpp)
void celdmp(Value v);
void celdmpa();
