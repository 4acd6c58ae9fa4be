// symbols.cpp - names by open addressing on four bytes of their text; each
// slot owns a copy of its name and the definition list of that name.
#include "core/symbols.h"

#include <cstdlib>

#include "core/area.h"
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"

Value Keyval, Keycls, Keydef, Keystd, Keymcr, Keylam, Keymth;
Builtin Bastable[BASMAX];
int16_t Bascount = 0;

HashSlot *Hshtable;  // H + 1 slots; slot 0 is the overflow slot
int32_t Hsize;

namespace {
int32_t used;
}  // namespace

void hshkeys() {
  Keyval = mknum(80);
  Keycls = mknum(90);
  Keydef = mknum(100);
  Keystd = mknum(110);
  Keymcr = mknum(120);
  Keylam = mknum(130);
  Keymth = mknum(140);
}

int hshini(int32_t h) {
  if (h < 1 || h > HSHMAXSLOTS) return -1;
  Hshtable = (HashSlot *)areabig((int64_t)h + 1, sizeof(HashSlot));
  if (!Hshtable) return -1;
  Hsize = h;
  used = 0;
  nstcleartags();  // slots remembered for another table mean nothing here
  return 0;
}

void hshend() {
  areadrop(Hshtable);
  Hshtable = nullptr;
  Hsize = 0;
}

int32_t hshsize() { return Hsize; }
int32_t hshfrees() { return (int32_t)(Hsize - used); }
HashSlot *hshslot(int32_t i) { return &Hshtable[i]; }

int32_t hshkey(int32_t s) {
  static const int positions[4] = {0, 1, 4, 11};
  int32_t n = nstused(s) ? nstlen(s) : 0;
  const uint8_t *t = n ? nstptr(s) : nullptr;
  uint32_t h = 0;
  for (int p : positions)
    if (p < n) h = h * 32 + (t[p] & 31u);
  return (int32_t)(h % (uint32_t)Hsize + 1);
}

namespace {

// the slot of the name, or the empty slot where it would go (as -slot),
// or 0 when the table is full
int32_t hshprobe(int32_t s) {
  // the slot found last time for this number, while its text is unchanged
  int32_t known = nsttag(s);
  if (known > 0 && known <= Hsize) return known;
  int32_t i = hshkey(s);
  for (int32_t probes = 0; probes < Hsize; probes++) {
    if (Hshtable[i].name == 0) return -i;
    if (nsteq(Hshtable[i].name, s)) {
      nstsettag(s, (int32_t)i);
      return i;
    }
    if (++i > Hsize) i = 1;
  }
  return 0;
}

}  // namespace

int32_t hshfind(int32_t s) {
  int32_t i = hshprobe(s);
  return (int32_t)(i > 0 ? i : 0);
}

int32_t hshval(int32_t s) {
  int32_t i = hshprobe(s);
  if (i > 0) return (int32_t)i;
  if (i < 0) {
    int32_t copy = nstdup(s);
    if (copy == 0) return 0;  // the string area is full: the overflow slot
    Hshtable[-i].name = copy;
    used++;
    nstsettag(s, (int32_t)-i);
    return (int32_t)-i;
  }
  errshow("hshval", "新しい名前の為の空が無い", "no space for name");
  return 0;
}

Value hshget(int32_t s) {
  int32_t i = hshfind(s);
  if (!i || Hshtable[i].deflist == EMPTY) return NIL;
  return Hshtable[i].deflist;
}

Value *hshdefptr(int32_t s) { return &Hshtable[hshval(s)].deflist; }

void basstd(const char *name, StdFunc handler) {
  if (Bascount >= BASMAX) {
    errshow("basstd", "標準関数番号が大きすぎる", "too big function number");
    return;
  }
  Bastable[Bascount] = {handler, nullptr};
  int32_t s = nstmake(name);
  Value *defs = lstslot(Keydef, hshdefptr(s));
  lstpush(lstcons(Keystd, mknum(Bascount)), defs);
  nstfree(s);
  Bascount++;
}

int32_t basval(const char *name, Value v) {
  int32_t s = nstmake(name);
  Value *bindings = lstslot(Keyval, hshdefptr(s));
  Value *slot = lstslot(mknum(0), bindings);
  celfree(slot);
  *slot = celdup(v);
  return s;
}
