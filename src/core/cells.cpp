// cells.cpp - the cell area. Every structure is a tree with one owner:
// copying copies all it owns, releasing releases all it owns. Which pairs are
// free is the allocator's own bitmap, never read from the words themselves.
#include "core/cells.h"

#include <cstdlib>
#include <cstring>

#include "core/area.h"
#include "core/bitmap.h"
#include "core/report.h"
#include "core/strings.h"

Value *Celarea;
int32_t Celwords;
int32_t Celrover;
Bitmap Celfreemap;  // bit p: the pair at location 2p is free (p >= 1)
int Locshl = 12, Locsar = 16;

const char *const celtypename[9] = {"emp", "nil", "unk", "t", "nmb",
                                    "loc", "sym", "str", "lst"};

namespace {

Value scratch = NIL;

const char JLOCERR[] = "ロケーションが偶数でないか範囲外 LOC = %d";
const char ELOCERR[] = "location error LOC = %d";
const char JNOTLIST[] = "引数がリストかＮＩＬでない";
const char ENOTLIST[] = "paramater to be list or nil";

// the location of a LIST value: always a pair inside the area (a LIST is
// only ever made from a pair handed out or checked), so the whole payload
inline int32_t locof(Value v) { return valpay(v); }
inline bool pairat(int32_t l) { return (uint32_t)l < (uint32_t)Celwords && !(l & 1); }

// releases what a value owns, the value itself living nowhere
inline void celrelease(Value v) {
  if (celowns(v)) celfree(&v);
}

// a spine or entry pair leaves its list: both words zero, the pair free
void celrelpair(int32_t l) {
  if (l < 2 || l >= Celwords) return;
  Celarea[l] = 0;
  Celarea[l + 1] = 0;
  bmpset(&Celfreemap, l / 2);
}

Value *locerror(const char *routine, Value v, int32_t l) {
  errshowf(routine, JLOCERR, ELOCERR, (int)l);
  celdmp(v);
  return celscratch();
}

// the pair a LIST value designates, or -1 after the location error
int32_t lstpair(Value v, const char *routine) {
  int32_t l = locof(v);
  if (!pairat(l)) {
    locerror(routine, v, l);
    return -1;
  }
  return l;
}

Value celcopyat(int32_t l, int depth);
Value celcopywalked(int32_t base, int32_t n, Value tail, int depth);

Value celdupdepth(Value v, int depth) {
  switch (valtag(v)) {
    case SYMBOL:
    case STRING:
      return mkval(valtag(v), nstdup(valstr(v)));
    case LIST: {
      int32_t l = locof(v);
      if (l & 1 || l < 0 || l >= Celwords) {
        errshow("celcpy", "セルナンバが偶数でない", "cell number to be even");
        return UNKNOWN;
      }
      return celcopyat(l, depth + 1);
    }
    default:
      return v;
  }
}

// The spine pairs of the lists being copied, deepest copy on top: one
// block for every copy in progress, since copying a car may copy a list.
// Each entry in use stands for one depth below the current, and a copy
// deeper than the pairs of the area is refused, so the block never fills.
// The block is reserved with the area, a few entries more than it has pairs.
int32_t *spine;
int32_t spinemax;
int32_t spinetop;

// a tree is never deeper than the area has pairs; deeper means a cycle
// made through locations, which copying must not follow without end
bool celtoodeep(int depth) {
  if (depth <= Celwords / 2 + 1) return false;
  errshow("celcpy", "空がない", "no space");
  return true;
}

// The taking of celcopyat for the pairs at the end of the chain whose cars
// own nothing, each right after the rover: each pair is read, then its copy
// written, one by one as there, with the rover, the area and the free map
// held aside and the count of free pairs set once. The free pairs ahead are
// found a word of the map at a time: taking one changes no other's bit.
void celcopyflat(int32_t base, int32_t *n, Value *tail) {
  Value *area = Celarea;
  uint64_t *map = Celfreemap.level[0];
  const int32_t *walked = spine + base;
  int32_t rover = Celrover, taken = 0, left = *n;
  Value t = *tail;
  while (left > 0 && t != UNKNOWN) {
    int32_t q = (rover >> 1) + 1;
    int b = q & 63;
    uint64_t *w = &map[q >> 6];
    // the free pairs from q on inside its map word (the bits above the
    // word's end come in as taken)
    uint64_t ahead = ~*w >> b;
    int run = ahead == ~0ull ? 64 : __builtin_ctzll(~ahead);
    if (run > left) run = left;
    int i = 0;
    for (; i < run; i++) {
      Value word = area[walked[left - 1 - i]];
      int32_t l = 2 * (q + i);
      if (celowns(word) || valtag(area[l]) != EMPTY) break;
      area[l] = word;
      area[l + 1] = t;
      t = mkval(LIST, l);
    }
    if (i == 0) break;
    *w |= (i == 64 ? ~0ull : (1ull << i) - 1) << b;
    if (*w == ~0ull) bmpfilled(&Celfreemap, q >> 6);
    taken += i;
    left -= i;
    rover = 2 * (q + i - 1);
    if (i < run) break;
  }
  Celrover = rover;
  Celfreemap.count -= taken;
  *n = left;
  *tail = t;
}

// Copies the pair at l and the cdr chain after it exactly as copying each
// pair's cdr, then its car, then taking its pair would: the chain is walked
// first (nothing is written before the last cdr has been reached), then the
// pairs are taken from the last to the first. A part that could not be
// copied fails the whole copy, so that no value is ever a list cut short.
Value celcopyat(int32_t l, int depth) {
  if (celtoodeep(depth)) return UNKNOWN;
  int32_t base = spinetop;
  // a single pair whose words own nothing, as an entry (key . number) is:
  // all the walk and the taking below come to is one pair taken for them
  Value onecar = Celarea[l], onecdr = Celarea[l + 1];
  if (!celowns(onecar) && !celowns(onecdr) && spinemax > base) {
    int32_t q = celquick(Celrover);
    int32_t got = q ? celquicktake(q, onecar, onecdr) : celcons(onecar, onecdr);
    return got ? mkval(LIST, got) : UNKNOWN;
  }
  // the walk is too deep once depth + n passes the pairs of the area
  int64_t deepest = (int64_t)(Celwords / 2 + 1) - depth;
  int64_t room = (int64_t)spinemax - base;
  int64_t stop = deepest + 1 < room ? deepest + 1 : room;  // one test of both
  const Value *area = Celarea;
  const uint32_t words = (uint32_t)Celwords;
  int32_t *walked = spine + base;
  int32_t n = 0;
  Value tail;  // the copy of the cdr of the last pair walked
  for (;;) {
    if (n >= stop) {
      if (n > deepest) {
        celtoodeep(depth + n);
      } else {  // cannot happen (see above); refused as too deep
        errshow("celcpy", "空がない", "no space");
      }
      tail = UNKNOWN;
      break;
    }
    walked[n++] = l;
    Value cdr = area[l + 1];
    if (!islist(cdr)) {
      tail = celowns(cdr) ? celdupdepth(cdr, depth + n - 1) : cdr;
      break;
    }
    int32_t next = locof(cdr);
    if ((uint32_t)next >= words || (next & 1)) {
      errshow("celcpy", "セルナンバが偶数でない", "cell number to be even");
      tail = UNKNOWN;
      break;
    }
    l = next;
  }
  return celcopywalked(base, n, tail, depth);
}

// The taking of celcopyat once its walk has put the n pairs of the chain in
// the spine from base on, tail being the copy of the last one's cdr.
Value celcopywalked(int32_t base, int32_t n, Value tail, int depth) {
  celcopyflat(base, &n, &tail);
  while (n > 0) {
    int32_t at = spine[base + --n];
    Value word = Celarea[at];
    Value car = word;
    if (celowns(word)) {
      spinetop = base + n;  // a copy of the car may use the rest
      car = celdupdepth(word, depth + n);
    }
    bool failed = (tail == UNKNOWN && islist(Celarea[at + 1])) ||
                  (car == UNKNOWN && islist(Celarea[at]));
    if (failed) {
      celrelease(car);
      celrelease(tail);
      tail = UNKNOWN;
      continue;
    }
    int32_t q = celquick(Celrover);  // celcons's own first look, without its call
    int32_t got = q ? celquicktake(q, car, tail) : celcons(car, tail);
    tail = got ? mkval(LIST, got) : UNKNOWN;
  }
  spinetop = base;
  return tail;
}

bool celequaldepth(Value a, Value b, int depth) {
  for (int32_t steps = 0; steps <= Celwords; steps++) {
    if (valtag(a) != valtag(b)) return false;
    if (isname(a)) return nsteq(valstr(a), valstr(b));
    if (!islist(a)) return a == b;
    if (depth > Celwords / 2 + 1) return false;
    if (!celequaldepth(*lstcarptr(a), *lstcarptr(b), depth + 1)) return false;
    a = *lstcdrptr(a);
    b = *lstcdrptr(b);
  }
  return false;
}

}  // namespace

Value celscratchword() { return scratch; }

Value *celscratch() {
  celfree(&scratch);
  scratch = NIL;
  return &scratch;
}

int celini(int32_t pairs) {
  if (pairs < 1 || pairs > CELMAXPAIRS) return -1;
  Celarea = (Value *)areabig(pairs, 2 * sizeof(Value));
  if (!Celarea) return -1;
  spine = (int32_t *)areabig((int64_t)pairs + 4, sizeof(int32_t));
  if (!spine || !bmpinit(&Celfreemap, pairs, true)) {
    celend();
    return -1;
  }
  spinemax = pairs + 4;
  spinetop = 0;
  bmpclr(&Celfreemap, 0);  // pair 0 is never handed out
  Celwords = pairs * 2;
  Celrover = 0;
  // an area the original machine could hold reads locations in 16 bits
  bool narrow = pairs <= CELDESIGNPAIRS;
  Locshl = narrow ? 12 : 0;
  Locsar = narrow ? 16 : 4;
  return 0;
}

void celend() {
  areadrop(Celarea);
  areadrop(spine);
  bmpend(&Celfreemap);
  Celarea = nullptr;
  spine = nullptr;
  spinemax = 0;
  Celwords = 0;
}

int32_t celsize() { return Celwords / 2; }
int32_t celfrees() { return Celfreemap.count; }
int32_t celwords() { return Celwords; }
Value *celword(int32_t loc) { return &Celarea[loc]; }

// A program can store into the car of a free pair through a location
// (setf with a number place). Such a pair counts as in use, as it always
// did: the search meets it, takes it out of the free map for good, and goes
// on, so every later location is the one the old search would give.
static bool celstale(int32_t p) {
  if (valtag(Celarea[2 * p]) == EMPTY) return false;
  bmpclr(&Celfreemap, p);
  return true;
}

// the pair the next-fit search gives, or 0: wrapping to the start, and
// going on past pairs written through a location
static int32_t celsearch() {
  int32_t p = bmpnext(&Celfreemap, (Celrover >> 1) + 1);
  for (;;) {
    if (p < 0) p = bmpnext(&Celfreemap, 1);
    if (p < 1) return 0;
    if (!celstale(p)) return p;
    p = bmpnext(&Celfreemap, (Celrover >> 1) + 1);
  }
}

// Allocation mostly finds the pair right after the rover free, and then
// that is the pair the search would give: it is tried first, inline.
static inline int32_t celnext() {
  int32_t q = celquick(Celrover);
  return q ? q : celsearch();
}

// the next pair taken out of the free map, or 0 after the report
static inline int32_t celtake() {
  int32_t p = celnext();
  if (!p) {
    errshow("celnew", "空がない", "no space");
    return 0;
  }
  bmpclrin(&Celfreemap, p);  // the bit is set: it was just found
  Celrover = p * 2;
  return Celrover;
}

int32_t celnew() { return celtake(); }

// moves the rover exactly as celtake would, without taking the pair: the
// same as a pair taken and given back at once; 0 when none is free
static inline int32_t celpass() {
  int32_t p = celnext();
  if (!p) return 0;
  Celrover = p * 2;
  return Celrover;
}


// the first pair of the free run that starts at s and is not stale, or the
// pair in use that ends it
static int32_t celrunend(int32_t s) {
  int32_t used = bmpnextclr(&Celfreemap, s);
  for (int32_t p = s; p < used; p++)
    if (celstale(p)) return p;
  return used;
}

int32_t celrover() { return Celrover; }

bool celblankrun(int32_t at, int32_t k) {
  if (k < 0 || (int64_t)(at >> 1) + 1 + k > Celfreemap.nbits) return false;
  for (int take; k > 0; k -= take, at += 2 * take)
    if (!celquickrun(at, take = k < 63 ? k : 63)) return false;
  return true;
}

void celmarkrun(int32_t at, int32_t k, bool taken) {
  if (taken) bmpclrrun(&Celfreemap, (at >> 1) + 1, k);
  else bmpsetrun(&Celfreemap, (at >> 1) + 1, k);
}

namespace {

// the copy of v made past the k pairs after the rover, counted out of the
// free map meanwhile; copy makes it
template <typename Copy>
Value celcopypast(int32_t k, Copy copy) {
  int32_t at = Celrover;
  celmarkrun(at, k, true);
  Celrover = 2 * ((at >> 1) + k);
  Value v = copy();
  celmarkrun(at, k, false);
  return v;
}

}  // namespace

bool celduppast(Value v, Value *copy) {
  int32_t l = locof(v);
  if (!islist(v) || !pairat(l)) return false;
  // A chain whose cars own nothing or are single pairs whose words own
  // nothing, as an association list's entries are, is walked once, for the
  // look and for the copy, which is celdup's (celcopyat at depth 1) from its
  // walk on: every pair in use, every cdr a good location, and no more pairs
  // than the copy may take.
  const Value *area = Celarea;
  int32_t base = spinetop, limit = Celwords / 2;
  int32_t *walked = spine + base;
  int32_t n = 0, pairs = 0;
  Value tail;
  for (;;) {
    Value car = area[l], cdr = area[l + 1];
    if (n >= spinemax - base) break;
    if (celowns(car)) {
      int32_t e = locof(car);  // an entry, or a tree looked at whole below
      if (!islist(car) || !pairat(e) || celowns(area[e]) || celowns(area[e + 1])) break;
      if (bmptestin(&Celfreemap, e >> 1)) return false;
      pairs++;
    }
    if (bmptestin(&Celfreemap, l >> 1)) return false;
    walked[n++] = l;
    if (++pairs > limit) return false;
    if (!islist(cdr)) {
      if (celowns(cdr)) return false;
      tail = cdr;
      if (!celblankrun(Celrover, pairs + 1)) return false;
      *copy = celcopypast(pairs + 1, [&] {
        return celtoodeep(1) ? UNKNOWN : celcopywalked(base, n, tail, 1);
      });
      return true;
    }
    l = locof(cdr);
    if (!pairat(l)) return false;
  }
  pairs = celplainpairs(v, limit);
  if (pairs < 0 || !celblankrun(Celrover, pairs + 1)) return false;
  *copy = celcopypast(pairs + 1, [&] { return celdup(v); });
  return true;
}

int32_t celsnew(int32_t n) {
  int32_t s = n < 0 ? -1 : bmpnext(&Celfreemap, 1);
  while (s >= 1) {
    if (celstale(s)) {
      s = bmpnext(&Celfreemap, s + 1);
      continue;
    }
    int32_t used = celrunend(s);  // first pair in use after the run
    if (used - s >= n) {
      for (int32_t p = s; p < s + (n > 0 ? n : 1); p++) bmpclr(&Celfreemap, p);
      return s * 2;
    }
    if (used >= Celwords / 2) break;  // the run reached the end of the area
    s = bmpnext(&Celfreemap, used + 1);
  }
  errshow("celsnew", "空きがない", "no space");
  return 0;
}

int32_t celvec(int32_t n) {
  int32_t s = celsnew(n);
  if (!s) return 0;
  int32_t k = n > 0 ? n : 1;
  for (int32_t i = 0; i < k; i++) {
    int32_t l = s + 2 * i;
    Celarea[l] = NIL;
    Celarea[l + 1] = i + 1 < k ? mkval(LIST, l + 2) : NIL;
  }
  return s;
}

int32_t celcons(Value car, Value cdr) {
  int32_t l = celtake();
  if (!l) {
    // the values were handed over and cannot be stored: release them,
    // leaving pair 0 untouched
    celrelease(car);
    celrelease(cdr);
    return 0;
  }
  Celarea[l] = car;
  Celarea[l + 1] = cdr;
  return l;
}

void celfree(Value *slot) {
  Value v = *slot;
  *slot = EMPTY;
  switch (valtag(v)) {
    case SYMBOL:
    case STRING:
      nstfree(valstr(v));
      break;
    case LIST:
      celdel(locof(v));
      break;
    default:
      break;
  }
}

// Along the cdr chain this walks instead of recursing, so a long list costs
// no stack; each word is cleared before what it held is released, so even a
// structure made circular through locations is released once and ends.
static inline void celdelin(int32_t loc) {
  // the area, its size and the free map stay where they are meanwhile; the
  // pairs freed are counted here and added once (a release of a car adds
  // its own)
  Value *area = Celarea;
  uint64_t *map = Celfreemap.level[0];
  const int32_t words = Celwords;
  int32_t freed = 0;
  while ((uint32_t)(loc - 2) < (uint32_t)(words - 2)) {  // 2 <= loc < W
    Value *w = &area[loc];
    if (loc & 1) {  // a lone word
      Value car = *w;
      *w = 0;
      celrelease(car);
      break;
    }
    Value cdr = w[1], car = w[0];
    w[1] = 0;
    w[0] = 0;
    int32_t p = loc >> 1;  // a pair below W: its bit is in the map
    uint64_t *mw = &map[p >> 6], old = *mw;
    *mw = old & ~(1ull << (p & 63));
    freed += (int32_t)((old >> (p & 63)) & 1);  // only a pair that was taken counts
    if (old == ~0ull) bmpopened(&Celfreemap, p >> 6);
    celrelease(car);
    if (!islist(cdr)) {
      celrelease(cdr);
      break;
    }
    loc = locof(cdr);
  }
  Celfreemap.count += freed;
}

void celdel(int32_t loc) { celdelin(loc); }

int32_t celcpy(int32_t loc) {
  if (loc & 1) {
    errshow("celcpy", "セルナンバが偶数でない", "cell number to be even");
    return 0;
  }
  if (loc < 0 || loc >= Celwords) {
    locerror("celcpy", mkval(LIST, loc), loc);
    return 0;
  }
  Value v = celcopyat(loc, 0);
  return islist(v) ? locof(v) : 0;
}

Value celdupowned(Value v) { return celdupdepth(v, 0); }

int32_t celplainpairs(Value v, int32_t limit) {
  enum { DEEPEST = 16 };  // chains waiting under sublists; deeper trees are left to the copy
  Value waiting[DEEPEST];
  int top = 0;
  int32_t n = 0;
  for (;;) {
    while (islist(v)) {
      int32_t l = locof(v);
      if (!pairat(l) || bmptestin(&Celfreemap, l >> 1)) return -1;
      if (++n > limit) return -1;
      Value car = Celarea[l], cdr = Celarea[l + 1];
      if (islist(car)) {
        if (top == DEEPEST) return -1;
        waiting[top++] = cdr;
        v = car;
      } else {
        if (celowns(car)) return -1;
        v = cdr;
      }
    }
    if (celowns(v)) return -1;
    if (top == 0) return n;
    v = waiting[--top];
  }
}

Value celrev(Value v) {
  if (!islist(v)) return celdup(v);
  Value acc = NIL;
  for (int32_t steps = 0; islist(v) && steps <= Celwords / 2; steps++) {
    acc = lstcons(celdup(*lstcarptr(v)), acc);
    if (acc == UNKNOWN) return UNKNOWN;
    v = *lstcdrptr(v);
  }
  return acc;
}

Value *lstfarword(const char *routine, Value v, int half) {
  int32_t l = valloc(v);
  if (!pairat(l)) return locerror(routine, v, l);
  return &Celarea[l + half];
}

// car or cdr of a value: a list, nil, or a number naming the word that
// holds the list
static Value lsthalf(Value v, int half, const char *routine) {
  switch (valtag(v)) {
    case NIL:
      return NIL;
    case LIST:
      return half ? *lstcdrptr(v) : *lstcarptr(v);
    case NUMBER:
    case LOC: {
      int32_t w = valloc(v);
      if (w < 0 || w >= Celwords) return *locerror(routine, v, w);
      return half ? *lstcdrptr(Celarea[w]) : *lstcarptr(Celarea[w]);
    }
    default:
      errshow(routine, JNOTLIST, ENOTLIST);
      return UNKNOWN;
  }
}

Value lstcar(Value v) { return lsthalf(v, 0, "lstcar"); }
Value lstcdr(Value v) { return lsthalf(v, 1, "lstcdr"); }

Value *lstnthptr(int32_t n, Value v) {
  if (n < 0) return nullptr;
  for (int32_t i = 0;; i++) {
    if (!islist(v)) return nullptr;
    if (i == n) return lstcarptr(v);
    v = *lstcdrptr(v);
  }
}

Value lstnth(int32_t n, Value v) {
  switch (valtag(v)) {
    case LIST: {
      Value *p = lstnthptr(n, v);
      return p ? *p : NIL;
    }
    case NIL:
    case LOC:
      return NIL;
    default:
      errshow("lstnth", JNOTLIST, ENOTLIST);
      return UNKNOWN;
  }
}

Value lstcons(Value car, Value cdr) {
  if (cdr == EMPTY) cdr = NIL;
  int32_t l = celcons(car, cdr);
  return l ? mkval(LIST, l) : UNKNOWN;
}

// the push of lstpush, inline for the hand-over below
static inline Value *lstpushin(Value v, Value *slot) {
  if (*slot == EMPTY) *slot = NIL;
  int32_t l = celtake();
  if (!l) {
    celrelease(v);
    return nullptr;
  }
  Celarea[l] = v;
  Celarea[l + 1] = *slot;
  *slot = mkval(LIST, l);
  return slot;
}

Value lsthandfull(Value v, Value *local, Value *temps) {
  Value result;
  if (!celowns(v) && celpass()) result = v;
  else result = lstpushin(v, local) ? celdup(v) : UNKNOWN;
  lstdropquick(local);
  if (!lstpushin(result, temps)) result = UNKNOWN;
  return result;
}

Value *lstpush(Value v, Value *slot) { return lstpushin(v, slot); }

int32_t lstlen(Value v) {
  int32_t n = 0;
  while (islist(v) && n <= Celwords / 2) {
    n++;
    v = *lstcdrptr(v);
  }
  return n;
}

bool celequal(Value a, Value b) { return celequaldepth(a, b, 0); }

bool celnumis(Value v, int16_t k) {
  return isnumloc(v) && val16(v) == k;
}

bool celnameis(Value v, const char *text) { return isname(v) && nsteqc(valstr(v), text); }

Value *lstassocptr(Value key, Value *slot) {
  Value v = *slot;
  // keys that own nothing are equal exactly when their words are
  bool plain = !isname(key) && !islist(key);
  for (int32_t steps = 0; islist(v) && steps <= Celwords / 2; steps++) {
    Value *carw = lstcarptr(v);
    if (islist(*carw)) {
      Value k = *lstcarptr(*carw);
      if (plain ? k == key : celequal(k, key)) return carw;
    }
    v = *lstcdrptr(v);
  }
  return nullptr;
}

Value lstassoc(Value key, Value list) {
  Value *p = lstassocptr(key, &list);
  return p ? *p : NIL;
}

Value lstget(Value key, Value list) {
  Value e = lstassoc(key, list);
  return islist(e) ? *lstcdrptr(e) : UNKNOWN;
}

Value *lstslot(Value key, Value *slot) {
  Value *p = lstassocptr(key, slot);
  if (p) return lstcdrptr(*p);
  Value entry = lstcons(celdup(key), NIL);
  if (entry == UNKNOWN || !lstpush(entry, slot)) return celscratch();
  return lstcdrptr(*lstcarptr(*slot));
}

void lstdel(Value key, Value *slot) {
  Value *link = slot;
  for (int32_t steps = 0; islist(*link) && steps <= Celwords / 2; steps++) {
    int32_t sp = lstpair(*link, "lstdel");
    if (sp < 0) return;
    Value e = Celarea[sp];
    if (islist(e) && celequal(*lstcarptr(e), key)) {
      Value next = Celarea[sp + 1];
      celrelpair(sp);
      *link = next;
      celrelease(e);
    } else {
      link = &Celarea[sp + 1];
    }
  }
}

Value *lstlevptr(Value level, Value list) {
  for (int32_t steps = 0; islist(list) && steps <= Celwords / 2; steps++) {
    Value e = *lstcarptr(list);
    if (islist(e) && *lstcarptr(e) <= level) return lstcdrptr(e);
    list = *lstcdrptr(list);
  }
  return nullptr;
}

// The steps of lstlevset for entries reached whole: the data word at the
// level, a stale deeper entry released, or the new entry pushed when both
// of its pairs are quick. nullptr when it needs the general steps, which go
// on from the list as it has been left.
static Value *lstlevquick(Value level, Value *slot) {
  for (int n = 0;; n++) {
    if (n == LSTQUICKSTEPS) return nullptr;
    Value head = *slot;
    if (!islist(head)) {
      if (head != NIL) return nullptr;
      break;
    }
    int32_t sp = locof(head);
    if (!pairat(sp) || sp < 2) return nullptr;
    Value e = Celarea[sp];
    if (!islist(e)) return nullptr;
    int32_t m = locof(e);
    if (!pairat(m) || m < 2) return nullptr;
    Value k = Celarea[m];
    if (k == level) {
      Value *d = &Celarea[m + 1];
      if (celowns(*d)) celfree(d);
      else *d = EMPTY;
      return d;
    }
    if (k < level) break;
    // a binding deeper than the new one belongs to a finished call
    Value next = Celarea[sp + 1];
    celrelpair(sp);
    *slot = next;
    celdelquick(m);
  }
  int32_t p = celquick(Celrover);
  int32_t q = p ? celquick(2 * p) : 0;
  if (!q) return nullptr;
  int32_t at = celquicktake(p, level, NIL);
  *slot = mkval(LIST, celquicktake(q, mkval(LIST, at), *slot));
  return &Celarea[at + 1];
}

Value *lstlevset(Value level, Value *slot) {
  if (*slot == EMPTY) *slot = NIL;
  if (Value *d = lstlevquick(level, slot)) return d;
  for (int32_t steps = 0; islist(*slot) && steps <= Celwords / 2; steps++) {
    int32_t sp = lstpair(*slot, "lstlevset");
    if (sp < 0) break;
    Value e = Celarea[sp];
    if (!islist(e)) break;  // binding lists hold only entries; stop, never spin
    Value k = *lstcarptr(e);
    if (k == level) {
      Value *d = lstcdrptr(e);
      celfree(d);
      return d;
    }
    if (k < level) break;
    // a binding deeper than the new one belongs to a finished call
    Value next = Celarea[sp + 1];
    celrelpair(sp);
    *slot = next;
    celrelease(e);
  }
  // the new entry (level . nil) pushed on the front, as lstcons and
  // lstpush would, without their calls: a level owns nothing
  int32_t at = celtake();
  if (!at) return celscratch();
  Celarea[at] = level;
  Celarea[at + 1] = NIL;
  if (!lstpushin(mkval(LIST, at), slot)) return celscratch();
  return &Celarea[at + 1];
}

void celdmp(Value v) {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "CLS=%02xh NMB=%08ld ", valtag(v), (long)valpay(v));
  switch (valtag(v)) {
    case EMPTY: fputs("EMPTY\n", f); break;
    case NIL: fputs("NIL\n", f); break;
    case UNKNOWN: fputs("UNKNOWN\n", f); break;
    case TRUE: fputs("TRUE\n", f); break;
    case NUMBER: fprintf(f, "NUMBER %8ld\n", (long)valpay(v)); break;
    case LOC: fprintf(f, "LOC    %8ld\n", (long)valpay(v)); break;
    case SYMBOL: fputs("SYMBOL", f); nstdmp(valstr(v)); break;
    case STRING: fputs("STRING", f); nstdmp(valstr(v)); break;
    case LIST: fprintf(f, "LIST   %8ld\n", (long)valpay(v)); break;
    default: fputs("\n", f); break;
  }
}

void celdmpa() {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n*** CELDMPA ***\n");
  fprintf(f, "SIZE OF CPX AREA = %5d\n", (int)Celwords);
  for (int32_t l = 0; l < Celwords; l++) {
    if (valtag(Celarea[l]) == EMPTY) continue;
    fprintf(f, (l & 1) ? " %04d. " : "*%04d. ", (int)l);
    celdmp(Celarea[l]);
  }
}
