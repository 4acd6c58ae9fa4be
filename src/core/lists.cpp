// lists.cpp - list access: car, cdr and nth of lists and of the words
// locations name, cons, push, the hand-over, length, reverse and equality.
#include "core/cellquick.h"
#include "core/celpriv.h"
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"

namespace {

const char JNOTLIST[] = "引数がリストかＮＩＬでない";
const char ENOTLIST[] = "paramater to be list or nil";

// car or cdr of a value: a list, nil, or a number naming the word that
// holds the list
Value lsthalf(Value v, int half, const char *routine) {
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

Value *lstfarword(const char *routine, Value v, int half) {
  int32_t l = valloc(v);
  if (!pairat(l)) return locerror(routine, v, l);
  return &Celarea[l + half];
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

Value *lstpush(Value v, Value *slot) {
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

Value lsthand(Value v, Value *local, Value *temps) {
  Value result;
  if (!celowns(v) && celtakeback()) result = v;
  else result = lstpushquick(v, local) ? celdup(v) : UNKNOWN;
  celfreequick(local);
  if (!lstpushquick(result, temps)) result = UNKNOWN;
  return result;
}

int32_t lstlen(Value v) {
  int32_t n = 0;
  while (islist(v) && n <= Celwords / 2) {
    n++;
    v = *lstcdrptr(v);
  }
  return n;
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

bool celequal(Value a, Value b) { return celequaldepth(a, b, 0); }

bool celnumis(Value v, int16_t k) {
  return isnumloc(v) && val16(v) == k;
}

bool celnameis(Value v, const char *text) { return isname(v) && nsteqc(valstr(v), text); }
