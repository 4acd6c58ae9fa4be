// cellquick.h - the evaluator's inline steps of the cell area: the next pair,
// release, the hand-over and the lookups of every evaluation step.
//
// These are the evaluator's inline steps. Each does exactly what its general
// twin does, word for word, because programs can read locations (ref,
// locval, state, the dumps): which pair is handed out and what it holds is
// behaviour, not a detail. Only the cell area's own files and the evaluator
// include this header (tools/layers.sh holds to it).
//
// One rule for twins. X is the general routine and keeps its old name;
// Xquick is its inline attempt. An attempt that meets a case it does not
// know answers QDECLINED before it has changed anything, and its caller then
// runs X, which does the whole step as it always did; any other answer means
// the attempt has done all that X would have done. A few attempts never
// decline: they do the common steps inline and hand what is left to X at the
// point they reached, which X goes on from exactly as it would have.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/bitmap.h"
#include "core/cells.h"

// what an attempt did
enum Quick : uint8_t {
  QDONE,      // all the general routine would do; a lookup found its word
  QABSENT,    // a lookup, done: there is no such word
  QDECLINED,  // nothing changed: the caller runs the general routine
};

extern int32_t Celrover;   // the pair handed out (or passed over) last
extern Bitmap Celfreemap;  // bit p: the pair at location 2p is free

// The pairs a call of a builtin by its quick form leaves out: registrations
// that would each take a pair after the rover and give it back blank. A
// lookup made meanwhile must not read them as they stand (they would hold
// those registrations then), so it declines at a pair of the window.
struct PairWindow {
  int32_t lo;     // the location of the first pair
  uint32_t span;  // words from lo on; 0: no window
};
inline constexpr PairWindow NOWINDOW{0, 0};
inline bool inwindow(int32_t l, PairWindow w) { return (uint32_t)(l - w.lo) < w.span; }

// the pair after the one at location at when it is free and its car was
// never written through a location: then it is the pair the next-fit search
// gives from there. 0: the search must decide. (The free map's word after
// its last is all taken, so the pair after the last needs no bound.)
inline int32_t celnextquick(int32_t at) {
  int32_t q = (at >> 1) + 1;
  if ((Celfreemap.level[0][q >> 6] >> (q & 63)) & 1) return 0;
  return valtag(Celarea[2 * q]) == EMPTY ? q : 0;
}

// takes pair q, found by celnextquick after the rover, for (car . cdr)
inline int32_t celtakepair(int32_t q, Value car, Value cdr) {
  bmpclrin(&Celfreemap, q);
  int32_t l = 2 * q;
  Celrover = l;
  Celarea[l] = car;
  Celarea[l + 1] = cdr;
  return l;
}

// celcons; never declines
inline int32_t celconsquick(Value car, Value cdr) {
  int32_t q = celnextquick(Celrover);
  return q ? celtakepair(q, car, cdr) : celcons(car, cdr);
}

// Whether the k pairs after the one at location at are all free and wholly
// blank, car and cdr, as celnextquick would find each of them in turn with
// nothing taken between. celblankrun answers for any k; this one for k
// below 64.
bool celblankrun(int32_t at, int32_t k);
inline bool celblankrunquick(int32_t at, int k) {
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
// the k pairs after the one at location at taken out of the free map
// (taken) or put back, neither word written: what taking them one by one and
// giving them back leaves of pairs that were wholly blank
void celmarkrun(int32_t at, int32_t k, bool taken);
// The pairs a copy of v takes when v is a tree of pairs only, each of them
// in use and at a good location, whose leaves own nothing: at most limit;
// -1 for any other value, which only the copy itself can answer for
int32_t celplainpairs(Value v, int32_t limit);

// lstpush; never declines
inline Value *lstpushquick(Value v, Value *slot) {
  int32_t q = celnextquick(Celrover);
  if (!q) return lstpush(v, slot);
  Value head = *slot == EMPTY ? NIL : *slot;
  *slot = mkval(LIST, celtakepair(q, v, head));
  return slot;
}

// celdel: the pairs along the cdr chain whose words own nothing are freed
// inline, the rest by celdel from the first that owns something; never
// declines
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

// celfree of a slot that mostly holds a list; never declines
inline void celfreequick(Value *slot) {
  Value v = *slot;
  if (!islist(v)) {
    if (v != NIL) celfree(slot);
    else *slot = EMPTY;
    return;
  }
  *slot = EMPTY;
  celdelquick(valpay(v));
}

// lsthand for a value that owns nothing, when the pair its registration in
// local would take is the pair after the rover, free and blank: that pair
// is only passed over, local is released and v is registered in temps
// (by lstpush when the next pair is not found at once). *result: v, or
// UNKNOWN when no pair was free for it.
inline Quick lsthandquick(Value v, Value *local, Value *temps, Value *result) {
  if (celowns(v)) return QDECLINED;
  int32_t p = celnextquick(Celrover);
  if (!p) return QDECLINED;
  Celrover = 2 * p;  // the registration: a pair taken and given back
  celfreequick(local);
  *result = lstpushquick(v, temps) ? v : UNKNOWN;
  return QDONE;
}

// A name's value v that is a tree of pairs only, handed over as celdup and
// then lsthand with empty local temporaries would do it: copied, the copy
// registered and copied again, the first copy and its registration
// released, the second registered in temps. When the pairs of the first
// copy and of its registration (n + 1 for the n of celplainpairs) all come
// right after the rover, free and wholly blank, they end as they began: they
// are only counted out of the free map while the copy that stays is made
// from v itself, which the first copy equals pair for pair. *result: that
// copy (UNKNOWN when it failed).
Quick lsthandlistquick(Value v, Value *temps, Value *result);

// The lookups of every evaluation step, for a key that owns nothing (a
// NUMBER): lstgetquick gives the data word of the first entry of list
// whose key is the same whole word, lstlevptrquick that of the first entry
// of a binding list whose level is at most level, as lstget and lstlevptr
// find them. They only read. At a location out of order, at a pair of the
// window, or past LSTQUICKSTEPS entries they decline, and the caller takes
// the general routine, which reports and bounds the walk as it always did.
enum { LSTQUICKSTEPS = 64 };
// whether v's payload is the location of a pair, *l
inline bool lstpairok(Value v, int32_t *l) {
  *l = valpay(v);
  return (uint32_t)*l < (uint32_t)Celwords && !(*l & 1);
}
template <bool Level>
inline Quick lstentryquick(Value key, Value list, PairWindow window, Value **word) {
  for (int n = 0; n < LSTQUICKSTEPS; n++) {
    if (!islist(list)) return QABSENT;
    int32_t l, m;
    if (!lstpairok(list, &l) || inwindow(l, window)) break;
    Value e = Celarea[l];
    if (islist(e)) {
      if (!lstpairok(e, &m) || inwindow(m, window)) break;
      Value k = Celarea[m];
      if (Level ? k <= key : k == key) {
        *word = &Celarea[m + 1];
        return QDONE;
      }
    }
    list = Celarea[l + 1];
  }
  return QDECLINED;
}
inline Quick lstgetquick(Value key, Value list, PairWindow window, Value **word) {
  return lstentryquick<false>(key, list, window, word);
}
inline Quick lstlevptrquick(Value level, Value list, PairWindow window, Value **word) {
  return lstentryquick<true>(level, list, window, word);
}

