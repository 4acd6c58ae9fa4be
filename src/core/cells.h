// cells.h - the cell area of pairs, ownership-based copy and release, list
// primitives, association and binding lists, reals as values, dumps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/bitmap.h"
#include "core/value.h"

// area management
// the most pairs: the last word's location is the largest payload
enum : int32_t { CELMAXPAIRS = 1 << 26, CELDESIGNPAIRS = 8191 };
int celini(int32_t pairs);  // 0, or -1 when the block can't be had
void celend();
int32_t celsize();
int32_t celfrees();
int32_t celwords();           // W
Value *celword(int32_t loc);  // word loc, 0 <= loc < W (caller checks)

// allocation and release
int32_t celnew();
// where the next-fit search goes on: the pair handed out (or skipped) last
int32_t celrover();
int32_t celsnew(int32_t n);
int32_t celvec(int32_t n);
int32_t celcons(Value car, Value cdr);
void celfree(Value *slot);
void celdel(int32_t loc);

// copying
int32_t celcpy(int32_t loc);
// names and lists own their text or pairs; every other value owns nothing
// and is its own copy: that case is inline
inline bool celowns(Value v) {
  int t = valtag(v);
  return t == SYMBOL || t == STRING || t == LIST;
}
Value celdupowned(Value v);
inline Value celdup(Value v) { return celowns(v) ? celdupowned(v) : v; }
Value celrev(Value v);
// The pairs a copy of v takes when v is a tree of pairs only, each of them
// in use and at a good location, whose leaves own nothing: at most limit;
// -1 for any other value, which only the copy itself can answer for
int32_t celplainpairs(Value v, int32_t limit);

// list access. The car and cdr words are reached on every step of every
// walk, so the check of the location is inline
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
// The common steps are inline (below); this is the whole routine.
Value lsthandfull(Value v, Value *local, Value *temps);
int32_t lstlen(Value v);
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
  *l = valpay(v);
  return (uint32_t)*l < (uint32_t)Celwords && !(*l & 1);
}
// A walk also gives up at a pair of the span locations from lo on: the
// pairs that registrations skipped by a quick call would have written.
template <bool Level>
inline Value *lstquick(Value key, Value list, bool *odd, int32_t lo = 0, uint32_t span = 0) {
  for (int n = 0; n < LSTQUICKSTEPS; n++) {
    if (!islist(list)) return nullptr;
    int32_t l, m;
    if (!lstquickpair(list, &l) || (uint32_t)(l - lo) < span) break;
    Value e = Celarea[l];
    if (islist(e)) {
      if (!lstquickpair(e, &m) || (uint32_t)(m - lo) < span) break;
      Value k = Celarea[m];
      if (Level ? k <= key : k == key) return &Celarea[m + 1];
    }
    list = Celarea[l + 1];
  }
  *odd = true;
  return nullptr;
}

// The quick paths of allocation, release and hand-over, inline for every
// evaluation step. Each does exactly what the general routine would, and
// hands over to it, before changing anything, in any case it does not know.
extern int32_t Celrover;   // the pair handed out (or passed over) last
extern Bitmap Celfreemap;  // bit p: the pair at location 2p is free

// the pair after the one at location at when it is free and its car was
// never written through a location: then it is the pair the next-fit search
// gives. 0: the search must decide. (The free map's word after its last
// is all taken, so the pair after the last needs no bound.)
inline int32_t celquick(int32_t at) {
  int32_t q = (at >> 1) + 1;
  if ((Celfreemap.level[0][q >> 6] >> (q & 63)) & 1) return 0;
  return valtag(Celarea[2 * q]) == EMPTY ? q : 0;
}

// whether the k pairs (k below 64) after the one at location at are all free
// and wholly blank, as celquick would find each of them in turn with nothing
// taken between, and with the cdr words blank too
inline bool celquickrun(int32_t at, int k) {
  int32_t p = (at >> 1) + 1;
  const uint64_t *map = Celfreemap.level[0] + (p >> 6);
  int b = p & 63;
  uint64_t run = (1ull << k) - 1;
  if ((map[0] & (run << b)) || (b + k > 64 && (map[1] & (run >> (64 - b))))) return false;
  uint64_t seen = 0;  // a pair's two words at once
  for (int i = 0; i < k; i++) {
    uint64_t pair;
    memcpy(&pair, &Celarea[2 * (p + i)], sizeof pair);
    seen |= pair;
  }
  return seen == 0;
}

// A name's value v that is a tree of pairs only, handed over: copied, the
// copy registered among empty temporaries and copied again, the first copy
// and its registration released. When the pairs of the first copy and of
// its registration (n + 1 for the n of celplainpairs) all come right after
// the rover, free and wholly blank, they would end as they began: they are
// only counted out of the free map while the second copy is made from v
// itself, which the first copy equals pair for pair. *copy: that copy
// (UNKNOWN when it failed). false, with nothing changed, otherwise.
bool celduppast(Value v, Value *copy);

// celquickrun for any k, and the k pairs taken out of the free map (taken)
// or put back, neither word written: what taking them one by one and giving
// them back leaves of pairs that were wholly blank
bool celblankrun(int32_t at, int32_t k);
void celmarkrun(int32_t at, int32_t k, bool taken);

// takes pair q (found by celquick) for (car . cdr)
inline int32_t celquicktake(int32_t q, Value car, Value cdr) {
  bmpclrin(&Celfreemap, q);
  int32_t l = 2 * q;
  Celrover = l;
  Celarea[l] = car;
  Celarea[l + 1] = cdr;
  return l;
}

// pushes v on the list in *slot, as lstpush does
inline Value *lstpushquick(Value v, Value *slot) {
  if (*slot == EMPTY) *slot = NIL;
  int32_t q = celquick(Celrover);
  if (!q) return lstpush(v, slot);
  *slot = mkval(LIST, celquicktake(q, v, *slot));
  return slot;
}

// celdel, the pairs along the cdr chain whose words own nothing inline
inline void celdelquick(int32_t loc) {
  for (;;) {
    if ((uint32_t)loc >= (uint32_t)Celwords || loc < 2 || (loc & 1)) break;
    Value *w = &Celarea[loc];
    Value car = w[0], cdr = w[1];
    if (celowns(car) || (!islist(cdr) && celowns(cdr))) break;
    w[0] = 0;
    w[1] = 0;
    bmpsetin(&Celfreemap, loc >> 1);
    if (!islist(cdr)) return;
    loc = valpay(cdr);
  }
  celdel(loc);
}

// releases the list in *slot as celfree does and leaves *slot EMPTY
inline void lstdropquick(Value *slot) {
  Value v = *slot;
  if (!islist(v)) {
    if (v != NIL) celfree(slot);
    return;
  }
  *slot = EMPTY;
  celdelquick(valpay(v));
}

inline Value lsthand(Value v, Value *local, Value *temps) {
  if (celowns(v)) return lsthandfull(v, local, temps);
  int32_t p = celquick(Celrover);
  if (!p) return lsthandfull(v, local, temps);
  Celrover = 2 * p;  // the registration: a pair taken and given back
  lstdropquick(local);
  return lstpushquick(v, temps) ? v : UNKNOWN;
}

// the hand-over when the local temporaries are empty, as for a constant or
// a name's value: false, with nothing changed, when it needs more than the
// quick steps
inline bool lsthandquick(Value v, Value *temps) {
  if (celowns(v)) return false;
  int32_t p = celquick(Celrover);
  if (!p) return false;
  int32_t q = celquick(2 * p);
  if (!q) return false;
  Value head = *temps == EMPTY ? NIL : *temps;
  *temps = mkval(LIST, celquicktake(q, v, head));
  return true;
}

// diagnostics
void celdmp(Value v);
void celdmpa();

// the word handed out after a location error: reads give NIL
Value *celscratch();
// what the scratch word holds now, without resetting it
Value celscratchword();
