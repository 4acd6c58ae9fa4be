// bindings.cpp - association lists of (key . data) entries, and the binding
// lists of a name: entries (level . value), the deepest level first.
#include "core/cellquick.h"
#include "core/celpriv.h"
#include "core/cells.h"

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

namespace {

// The steps of lstlevset for entries reached whole: the data word at the
// level, a stale deeper entry released, or the new entry pushed when both
// of its pairs are the two after the rover. Not an attempt that declines:
// at anything else it gives nullptr, and lstlevsetwalk, which alone could
// do the whole store, goes on from the list as it has been left.
inline Value *lstlevsetfront(Value level, Value *slot) {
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
  int32_t p = celnextquick(Celrover);
  int32_t q = p ? celnextquick(2 * p) : 0;
  if (!q) return nullptr;
  int32_t at = celtakepair(p, level, NIL);
  *slot = mkval(LIST, celtakepair(q, mkval(LIST, at), *slot));
  return &Celarea[at + 1];
}

}  // namespace

Value *lstlevsetwalk(Value level, Value *slot) {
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
  if (!lstpushquick(mkval(LIST, at), slot)) return celscratch();
  return &Celarea[at + 1];
}

Value *lstlevset(Value level, Value *slot) {
  if (*slot == EMPTY) *slot = NIL;
  if (Value *d = lstlevsetfront(level, slot)) return d;
  return lstlevsetwalk(level, slot);
}
