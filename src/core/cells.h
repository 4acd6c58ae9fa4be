// cells.h - the cell area of pairs, ownership-based copy and release, list
// primitives, association and binding lists, reals as values, dumps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "value.h"

// area management
int celini(int16_t pairs);  // 0, or -1 when the block can't be had
void celend();
int16_t celsize();
int16_t celfrees();
int32_t celwords();           // W
Value *celword(int32_t loc);  // word loc, 0 <= loc < W (caller checks)

// allocation and release
int16_t celnew();
// where the next-fit search goes on: the pair handed out (or skipped) last
int16_t celrover();
int16_t celsnew(int16_t n);
int16_t celvec(int16_t n);
int16_t celcons(Value car, Value cdr);
void celfree(Value *slot);
void celdel(int32_t loc);

// copying
int16_t celcpy(int32_t loc);
// a value that owns nothing is its own copy: that case is inline
Value celdupowned(Value v);
inline Value celdup(Value v) {
  int t = valtag(v);
  return (t == SYMBOL || t == STRING || t == LIST) ? celdupowned(v) : v;
}
Value celrev(Value v);

// list access. The car and cdr words are reached on every step of every
// walk, so the check of the location is inline; a bad one is reported by
// lstlocerror, which hands out the scratch word
extern Value *Celarea;
extern int32_t Celwords;
Value *lstlocerror(const char *routine, Value v);
inline Value *lstcarptr(Value v) {
  int32_t l = val16(v);
  if ((uint32_t)l >= (uint32_t)Celwords || (l & 1)) return lstlocerror("lstcarptr", v);
  return &Celarea[l];
}
inline Value *lstcdrptr(Value v) {
  int32_t l = val16(v);
  if ((uint32_t)l >= (uint32_t)Celwords || (l & 1)) return lstlocerror("lstcdrptr", v);
  return &Celarea[l + 1];
}
Value lstcar(Value v);
Value lstcdr(Value v);
Value *lstnthptr(int16_t n, Value v);
Value lstnth(int16_t n, Value v);
Value lstcons(Value car, Value cdr);
Value *lstpush(Value v, Value *slot);  // nullptr when no pair was free (v is then released)
// An evaluation's hand-over: v is registered among the local temporaries,
// a copy of it is made, the temporaries are released and the copy is
// registered in temps and returned (UNKNOWN when no pair was free). A value
// that owns nothing needs neither copy nor release: its registration is a
// pair taken and given back, done to the allocator without touching it.
Value lsthand(Value v, Value *local, Value *temps);
int16_t lstlen(Value v);
inline bool lstp(Value v) { return islist(v); }

// comparison
bool celequal(Value a, Value b);
bool celnumis(Value v, int16_t k);
bool celnameis(Value v, const char *text);

// association and binding lists
Value lstassoc(Value key, Value list);
Value *lstassocptr(Value key, Value *slot);
Value lstget(Value key, Value list);
Value *lstslot(Value key, Value *slot);
void lstdel(Value key, Value *slot);
Value *lstlevptr(Value level, Value list);
Value *lstlevset(Value level, Value *slot);

// The searches above for a key that owns nothing (a NUMBER), inline for the
// lookups of every evaluation step: the data word of the first entry whose
// key is the same whole word (Level false) or, in a binding list, at most
// the level (Level true), or nullptr when there is none. They only read;
// at a location out of order, or a list longer than a few entries, they
// give up with *odd set, and the caller takes the general routine, which
// reports and bounds the walk as it always did.
enum { LSTQUICKSTEPS = 64 };
inline bool lstquickpair(Value v, int32_t *l) {
  *l = val16(v);
  return (uint32_t)*l < (uint32_t)Celwords && !(*l & 1);
}
template <bool Level>
inline Value *lstquick(Value key, Value list, bool *odd) {
  for (int n = 0; n < LSTQUICKSTEPS; n++) {
    if (!islist(list)) return nullptr;
    int32_t l, m;
    if (!lstquickpair(list, &l)) break;
    Value e = Celarea[l];
    if (islist(e)) {
      if (!lstquickpair(e, &m)) break;
      Value k = Celarea[m];
      if (Level ? k <= key : k == key) return &Celarea[m + 1];
    }
    list = Celarea[l + 1];
  }
  *odd = true;
  return nullptr;
}

// diagnostics
void celdmp(Value v);
void celdmpa();

// the word handed out after a location error: reads give NIL
Value *celscratch();
// what the scratch word holds now, without resetting it
Value celscratchword();
