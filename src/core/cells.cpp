// cells.cpp - the cell area, its allocator and release. Every structure is a
// tree with one owner: releasing releases all it owns. Which pairs are free
// is the allocator's own bitmap, never read from the words themselves.
#include "core/cells.h"

#include "core/area.h"
#include "core/bitmap.h"
#include "core/celpriv.h"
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

// A program can store into the car of a free pair through a location
// (setf with a number place). Such a pair counts as in use, as it always
// did: the search meets it, takes it out of the free map for good, and goes
// on, so every later location is the one the old search would give.
bool celstale(int32_t p) {
  if (valtag(Celarea[2 * p]) == EMPTY) return false;
  bmpclr(&Celfreemap, p);
  return true;
}

// the first pair of the free run that starts at s and is not stale, or the
// pair in use that ends it
int32_t celrunend(int32_t s) {
  int32_t used = bmpnextclr(&Celfreemap, s);
  for (int32_t p = s; p < used; p++)
    if (celstale(p)) return p;
  return used;
}

}  // namespace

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

Value celscratchword() { return scratch; }

Value *celscratch() {
  celfree(&scratch);
  scratch = NIL;
  return &scratch;
}

int celareaini(int32_t pairs) {
  Celarea = (Value *)areabig(pairs, 2 * sizeof(Value));
  if (!Celarea || !bmpinit(&Celfreemap, pairs, true)) return -1;
  bmpclr(&Celfreemap, 0);  // pair 0 is never handed out
  Celwords = pairs * 2;
  Celrover = 0;
  // an area the original machine could hold reads locations in 16 bits
  bool narrow = pairs <= CELDESIGNPAIRS;
  Locshl = narrow ? 12 : 0;
  Locsar = narrow ? 16 : 4;
  return 0;
}

void celareaend() {
  areadrop(Celarea);
  bmpend(&Celfreemap);
  Celarea = nullptr;
  Celwords = 0;
}

int32_t celsize() { return Celwords / 2; }
int32_t celfrees() { return Celfreemap.count; }
int32_t celwords() { return Celwords; }
Value *celword(int32_t loc) { return &Celarea[loc]; }

int32_t celsearch() {
  int32_t p = bmpnext(&Celfreemap, (Celrover >> 1) + 1);
  for (;;) {
    if (p < 0) p = bmpnext(&Celfreemap, 1);
    if (p < 1) return 0;
    if (!celstale(p)) return p;
    p = bmpnext(&Celfreemap, (Celrover >> 1) + 1);
  }
}

int32_t celnew() { return celtake(); }

int32_t celrover() { return Celrover; }

bool celblankrun(int32_t at, int32_t k) {
  if (k < 0 || (int64_t)(at >> 1) + 1 + k > Celfreemap.nbits) return false;
  for (int take; k > 0; k -= take, at += 2 * take)
    if (!celblankrunquick(at, take = k < 63 ? k : 63)) return false;
  return true;
}

void celmarkrun(int32_t at, int32_t k, bool taken) {
  if (taken) bmpclrrun(&Celfreemap, (at >> 1) + 1, k);
  else bmpsetrun(&Celfreemap, (at >> 1) + 1, k);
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
void celdel(int32_t loc) {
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
