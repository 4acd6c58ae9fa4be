// celcopy.cpp - copies of what a value owns, whole or not at all, in the
// walk block reserved with the area; the one-copy hand-over of a list value.
#include "core/area.h"
#include "core/bitmap.h"
#include "core/cellquick.h"
#include "core/celpriv.h"
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"

namespace {

// The spine pairs of the lists being copied, deepest copy on top: one
// block for every copy in progress, since copying a car may copy a list.
// Each entry in use stands for one depth below the current, and a copy
// deeper than the pairs of the area is refused, so the block never fills.
// The block is reserved with the area, a few entries more than it has pairs.
int32_t *spine;
int32_t spinemax;
int32_t spinetop;

Value celcopyat(int32_t l, int depth);

Value celdupdepth(Value v, int depth) {
  switch (valtag(v)) {
    case SYMBOL:
    case STRING:
      return mkval(valtag(v), nstdup(valstr(v)));
    case LIST: {
      int32_t l = locof(v);
      if (l & 1 || l < 0 || l >= Celwords) {
        errshow("celcpy", JNOTEVEN, ENOTEVEN);
        return UNKNOWN;
      }
      return celcopyat(l, depth + 1);
    }
    default:
      return v;
  }
}

// a tree is never deeper than the area has pairs; deeper means a cycle
// made through locations, which copying must not follow without end
bool celtoodeep(int depth) {
  if (depth <= Celwords / 2 + 1) return false;
  errshow("celcpy", JNOSPACE, ENOSPACE);
  return true;
}

// The taking of celcopywalked for the pairs at the end of the chain whose
// cars own nothing, each right after the rover: each pair is read, then its
// copy written, one by one as there, with the rover, the area and the free
// map held aside and the count of free pairs set once. The free pairs ahead
// are found a word of the map at a time: taking one changes no other's bit.
// *n pairs are left for celcopywalked to take, *tail the copy so far.
void celcopyrunahead(int32_t base, int32_t *n, Value *tail) {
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

// The taking of celcopyat once its walk has put the n pairs of the chain in
// the spine from base on, tail being the copy of the last one's cdr.
Value celcopywalked(int32_t base, int32_t n, Value tail, int depth) {
  celcopyrunahead(base, &n, &tail);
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
    int32_t got = celconsquick(car, tail);
    tail = got ? mkval(LIST, got) : UNKNOWN;
  }
  spinetop = base;
  return tail;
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
    int32_t got = celconsquick(onecar, onecdr);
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
        errshow("celcpy", JNOSPACE, ENOSPACE);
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
      errshow("celcpy", JNOTEVEN, ENOTEVEN);
      tail = UNKNOWN;
      break;
    }
    l = next;
  }
  return celcopywalked(base, n, tail, depth);
}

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

// The copy of lsthandlistquick: false, with nothing changed, when the
// pairs it would leave out are not all free and blank.
bool celduponce(Value v, Value *copy) {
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

}  // namespace

int celcopyini(int32_t pairs) {
  spine = (int32_t *)areabig((int64_t)pairs + 4, sizeof(int32_t));
  if (!spine) return -1;
  spinemax = pairs + 4;
  spinetop = 0;
  return 0;
}

void celcopyend() {
  areadrop(spine);
  spine = nullptr;
  spinemax = 0;
}

Quick lsthandlistquick(Value v, Value *temps, Value *result) {
  Value copy;
  if (!celduponce(v, &copy)) return QDECLINED;
  *result = lstpush(copy, temps) ? copy : UNKNOWN;
  return QDONE;
}

int32_t celcpy(int32_t loc) {
  if (loc & 1) {
    errshow("celcpy", JNOTEVEN, ENOTEVEN);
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
