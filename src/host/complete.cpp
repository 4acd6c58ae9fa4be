// complete.cpp - the completion's names, read straight from the hash table:
// nothing is made in the string area, so a completion changes no count.
#include "host/complete.h"

#include <cstdlib>
#include <cstring>

#include "core/cells.h"
#include "core/strings.h"
#include "core/symbols.h"

namespace {

bool begins(int32_t s, const char *prefix, size_t n) {
  if (!nstused(s) || static_cast<size_t>(nstlen(s)) < n) return false;
  return memcmp(nstptr(s), prefix, n) == 0;
}

// A definition list with something in it: a binding, a definition, a
// class or a property (an entry whose definitions were all cut is empty).
bool defined(Value deflist) {
  for (int32_t steps = 0; islist(deflist) && steps < celwords() / 2; ++steps) {
    Value entry = *lstcarptr(deflist);
    if (islist(entry) && *lstcdrptr(entry) != NIL) return true;
    deflist = *lstcdrptr(deflist);
  }
  return false;
}

int byname(const void *a, const void *b) {
  return nstcmp(*static_cast<const int32_t *>(a), *static_cast<const int32_t *>(b));
}

}  // namespace

int cplnames(const char *prefix, size_t n, int32_t *names, int max) {
  int found = 0;
  for (int32_t i = 1; i <= hshsize(); ++i) {
    HashSlot *slot = hshslot(i);
    if (slot->name == 0 || !defined(slot->deflist) || !begins(slot->name, prefix, n)) continue;
    if (found < max) names[found] = slot->name;
    ++found;
  }
  qsort(names, static_cast<size_t>(found < max ? found : max), sizeof names[0], byname);
  return found;
}
