// bindings_test.cpp - association lists of (key . data) entries and the
// binding lists of names: lookups, slots, deletion, the store by level.
#include "core/cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;
using tavtest::Counts;
using tavtest::report;
using tavtest::AreaState;
using tavtest::Place;
using tavtest::PLACES;
using tavtest::expectsame;

// ---------------------------------------------------------------- association lists

TEST_F(CellArea, AssociationLookups) {
  Value a = list({dotted(sym("k1"), mknum(1)), mknum(7), dotted(sym("k2"), mknum(2)),
                  dotted(sym("k1"), mknum(3))});
  Value k1 = sym("k1"), k2 = sym("k2"), k3 = sym("k3");

  Value e = lstassoc(k1, a);
  EXPECT_EQ(e, *lstcarptr(a));  // the first match, the entry itself
  EXPECT_EQ(shape(lstassoc(k2, a)), "(k2 . 2)");
  EXPECT_EQ(lstassoc(k3, a), NIL);
  EXPECT_EQ(lstassoc(k1, NIL), NIL);

  Value third = *lstcdrptr(*lstcdrptr(a));
  EXPECT_EQ(lstassocptr(k2, &a), lstcarptr(third));
  EXPECT_EQ(lstassocptr(k3, &a), nullptr);
  Value empty = EMPTY;
  EXPECT_EQ(lstassocptr(k1, &empty), nullptr);

  EXPECT_EQ(lstget(k1, a), mknum(1));
  EXPECT_EQ(lstget(k2, a), mknum(2));
  EXPECT_EQ(lstget(k3, a), UNKNOWN);
  EXPECT_EQ(lstget(mknum(7), a), UNKNOWN);  // an element that is no entry is skipped
  EXPECT_EQ(reports(), "");
}

TEST_F(CellArea, SlotCreatesOnceThenFinds) {
  Value slot = EMPTY;
  Value key = sym("x");
  Counts before = counts();
  Value *w = lstslot(key, &slot);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(*w, NIL);
  EXPECT_EQ(shape(slot), "((x))");
  EXPECT_EQ(before.pairs - celfrees(), 2);
  Value stored = *lstcarptr(*lstcarptr(slot));
  EXPECT_NE(val16(stored), val16(key));  // the entry holds a copy of the key
  *w = mknum(9);

  Value again = sym("x");
  EXPECT_EQ(lstslot(again, &slot), w);
  EXPECT_EQ(shape(slot), "((x . 9))");

  Value *y = lstslot(sym("y"), &slot);  // pushed at the front
  EXPECT_EQ(shape(slot), "((y) (x . 9))");
  EXPECT_EQ(y, lstcdrptr(*lstcarptr(slot)));
  EXPECT_EQ(text(val16(key)), "x");  // the caller keeps its key
}

TEST_F(CellArea, DeleteRemovesEveryMatch) {
  Counts start = counts();
  Value a = list({dotted(sym("k"), mknum(1)), dotted(sym("m"), mknum(2)), dotted(sym("k"), str("s")),
                  mknum(5), dotted(sym("k"), list({sym("deep")}))});
  std::vector<int32_t> spine;
  for (Value v = a; islist(v); v = *lstcdrptr(v)) spine.push_back(val16(v));
  ASSERT_EQ(spine.size(), 5u);

  Value key = sym("k");
  Counts withkey = counts();
  lstdel(key, &a);
  EXPECT_EQ(shape(a), "((m . 2) 5)");
  for (size_t i : {0u, 2u, 4u}) {
    EXPECT_EQ(*celword(spine[i]), 0) << i;
    EXPECT_EQ(*celword(spine[i] + 1), 0) << i;
  }
  // three spine pairs, three entries and the list (deep) are free again, with
  // the names k, k, k, deep and the string s
  EXPECT_EQ(celfrees() - withkey.pairs, 3 + 3 + 1);
  EXPECT_EQ(nstfrees() - withkey.nums, 5);

  lstdel(key, &a);  // nothing left to remove
  EXPECT_EQ(shape(a), "((m . 2) 5)");
  Value m = sym("m");
  lstdel(m, &a);
  EXPECT_EQ(shape(a), "(5)");
  celfree(&m);
  celfree(&key);
  celfree(&a);
  EXPECT_EQ(counts(), start);
}

// ---------------------------------------------------------------- binding lists

TEST_F(CellArea, BindingLookupByLevel) {
  Value b = list({dotted(mknum(3), sym("a")), dotted(mknum(2), sym("b")), dotted(mknum(0), sym("c"))});
  struct Case {
    int32_t level;
    const char *want;  // nullptr: no binding
  } cases[] = {{7, "a"}, {3, "a"}, {2, "b"}, {1, "c"}, {0, "c"}, {-1, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Value *p = lstlevptr(mknum(c.level), b);
    if (!c.want) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shape(*p), c.want);
  }
  EXPECT_EQ(lstlevptr(mknum(2), b), lstcdrptr(lstnth(1, b)));
  EXPECT_EQ(lstlevptr(mknum(0), NIL), nullptr);
}

TEST_F(CellArea, BindingStoreDropsDeeperLevels) {
  Value b = list({dotted(mknum(3), sym("a")), dotted(mknum(2), sym("b")), dotted(mknum(0), sym("c"))});
  Counts before = counts();
  Value *p = lstlevset(mknum(1), &b);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, NIL);
  EXPECT_EQ(p, lstcdrptr(*lstcarptr(b)));
  EXPECT_EQ(shape(b), "((1) (0 . c))");
  // two entries of two pairs each went, one of two pairs came
  EXPECT_EQ(celfrees() - before.pairs, 2);
  EXPECT_EQ(nstfrees() - before.nums, 2);
}

TEST_F(CellArea, BindingStoreAtAnExistingLevel) {
  Value b = list({dotted(mknum(1), sym("a")), dotted(mknum(0), sym("c"))});
  Value *old = lstcdrptr(*lstcarptr(b));
  Counts before = counts();
  Value *p = lstlevset(mknum(1), &b);
  EXPECT_EQ(p, old);
  EXPECT_EQ(*p, EMPTY);  // the old value released; the caller stores the new
  EXPECT_EQ(celfrees(), before.pairs);
  EXPECT_EQ(nstfrees() - before.nums, 1);
  *p = mknum(8);
  EXPECT_EQ(shape(b), "((1 . 8) (0 . c))");
}

TEST_F(CellArea, BindingStoreOnEmptyAndAboveAll) {
  Value b = EMPTY;
  Value *p = lstlevset(mknum(1), &b);
  EXPECT_EQ(*p, NIL);
  *p = sym("a");
  EXPECT_EQ(shape(b), "((1 . a))");
  p = lstlevset(mknum(5), &b);
  *p = sym("e");
  EXPECT_EQ(shape(b), "((5 . e) (1 . a))");
  p = lstlevset(mknum(0), &b);  // every deeper binding goes
  EXPECT_EQ(shape(b), "((0))");
}

// ---------------------------------------------------------------- quick lookups

// the location of the i-th spine pair of a list, and of its i-th element's pair
int32_t spineat(Value v, int i) {
  while (i-- > 0) v = *lstcdrptr(v);
  return valpay(v);
}
int32_t elementat(Value v, int i) { return valpay(*lstcarptr(mkval(LIST, spineat(v, i)))); }

// n entries (k . 10k), for the keys from first on, in front of rest
Value entries(int32_t first, int n, Value rest) {
  for (int32_t k = first + n - 1; k >= first; k--) rest = lstcons(lstcons(mknum(k), mknum(10 * k)), rest);
  return rest;
}

// one pair as a window
PairWindow pairwindow(int32_t l) { return PairWindow{l, 2}; }

// lstgetquick against lstget and lstlevptrquick against lstlevptr, for a
// number key and level: whenever the quick one does not decline, the two
// find the same word or both find none, and neither changes or reports
// anything. The quick ones decline at a pair out of order (an odd location
// or one past the area), past LSTQUICKSTEPS entries, and at a pair inside
// the window, where they read nothing as it stands.
// lstentryquick, through lstgetquick and lstlevptrquick and by itself, against
// lstget and lstlevptr
TEST_F(CellArea, QuickLookupsFindTheWordsOfTheLookups) {
  // ((1 . a) (2 . "b") 7 (3 . (c)) (2 . d)): the entry of key 3 is the fourth
  auto alist = [&] {
    return list({dotted(mknum(1), sym("a")), dotted(mknum(2), str("b")), mknum(7),
                 dotted(mknum(3), list({sym("c")})), dotted(mknum(2), sym("d"))});
  };
  auto levels = [&] {  // ((5 . a) (3 . b) (0 . c))
    return list({dotted(mknum(5), sym("a")), dotted(mknum(3), sym("b")), dotted(mknum(0), sym("c"))});
  };
  auto atpair0 = [&] { return list({mkval(LIST, 0), dotted(mknum(2), sym("b"))}); };
  auto oddend = [&] { return endingin(entries(1, 2, NIL), mkval(LIST, 7)); };
  auto farend = [&] { return endingin(entries(5, 2, NIL), mkval(LIST, 500)); };
  auto oddentry = [&] { return list({mkval(LIST, 7), dotted(mknum(2), sym("b"))}); };
  auto farentry = [&] { return list({mkval(LIST, 1000), dotted(mknum(2), sym("b"))}); };
  auto round = [&] { return circular(entries(5, 3, NIL)); };
  auto none = [](Value) { return NOWINDOW; };
  struct Case {
    const char *name;
    std::function<Value()> build;
    int32_t key;  // the key, and the level
    std::function<PairWindow(Value)> window;
    Quick get, level;  // what the quick ones answer
  };
  const Case cases[] = {
      {"the first entry", alist, 1, none, QDONE, QDONE},
      {"a key met again", alist, 2, none, QDONE, QDONE},
      {"past an element that is no entry", alist, 3, none, QDONE, QDONE},
      {"no such key, a level above all", alist, 4, none, QABSENT, QDONE},
      {"no such key, a level below all", alist, 0, none, QABSENT, QABSENT},
      {"a binding list, a level above all", levels, 7, none, QABSENT, QDONE},
      {"a binding list, a level between", levels, 4, none, QABSENT, QDONE},
      {"a binding list, the last level", levels, 0, none, QDONE, QDONE},
      {"a binding list, a level below all", levels, -1, none, QABSENT, QABSENT},
      {"nil", [] { return NIL; }, 1, none, QABSENT, QABSENT},
      {"a number for a list", [] { return mknum(5); }, 1, none, QABSENT, QABSENT},
      {"a dotted end", [&] { return entries(1, 1, mknum(5)); }, 0, none, QABSENT, QABSENT},
      {"an entry at pair 0", atpair0, 2, none, QDONE, QDONE},
      {"found before an odd location", oddend, 1, none, QDONE, QDONE},
      {"an odd location in the spine", oddend, 3, none, QDECLINED, QDONE},
      {"a spine pair past the area", farend, 3, none, QDECLINED, QDECLINED},
      {"an entry at an odd location", oddentry, 2, none, QDECLINED, QDECLINED},
      {"an entry past the area", farentry, 2, none, QDECLINED, QDECLINED},
      {"the 64th entry", [&] { return entries(100, 63, entries(1, 1, NIL)); }, 1, none, QDONE, QDONE},
      {"the 65th entry", [&] { return entries(100, 64, entries(1, 1, NIL)); }, 1, none, QDECLINED,
       QDECLINED},
      {"63 entries, none the key", [&] { return entries(100, 63, NIL); }, 1, none, QABSENT, QABSENT},
      {"64 entries, none the key", [&] { return entries(100, 64, NIL); }, 1, none, QDECLINED,
       QDECLINED},
      {"a chain round to its start", round, 1, none, QDECLINED, QDECLINED},
      {"the window on the found entry's spine pair", alist, 3,
       [](Value v) { return pairwindow(spineat(v, 3)); }, QDECLINED, QDONE},
      {"the window on the found entry", alist, 3, [](Value v) { return pairwindow(elementat(v, 3)); },
       QDECLINED, QDONE},
      {"the window on an entry passed", alist, 3, [](Value v) { return pairwindow(elementat(v, 1)); },
       QDECLINED, QDONE},
      {"the window on the first spine pair", alist, 1, [](Value v) { return pairwindow(spineat(v, 0)); },
       QDECLINED, QDECLINED},
      {"the window on the found entry's data", alist, 3,
       [](Value v) { return pairwindow(valpay(*lstcdrptr(mkval(LIST, elementat(v, 3))))); }, QDONE,
       QDONE},
      {"the window past the found entry", alist, 3, [](Value v) { return pairwindow(spineat(v, 4)); },
       QDONE, QDONE},
      {"a window of no words", alist, 3, [](Value v) { return PairWindow{spineat(v, 3), 0}; }, QDONE,
       QDONE},
  };
  struct Seen {
    Quick answer;
    int64_t word;
    Value data;
    AreaState area;
  };
  auto run = [&](const Case &c, bool level, bool quick) {
    fresh();
    Value v = c.build();
    AreaState built = state();
    Value key = mknum(c.key), *w = nullptr;
    Seen s{QDONE, -2, UNKNOWN, {}};
    if (quick) {
      PairWindow window = c.window(v);
      s.answer = level ? lstlevptrquick(key, v, window, &w) : lstgetquick(key, v, window, &w);
      // the two are lstentryquick's two walks: called by itself it answers the same
      Value *direct = nullptr;
      Quick again = level ? lstentryquick<true>(key, v, window, &direct)
                          : lstentryquick<false>(key, v, window, &direct);
      EXPECT_EQ(again, s.answer) << c.name << (level ? " by level" : " by key");
      if (again == QDONE) {
        EXPECT_EQ(direct, w) << c.name << (level ? " by level" : " by key");
      }
      if (s.answer != QDONE) w = nullptr;
      if (w) s.data = *w;
    } else if (level) {
      w = lstlevptr(key, v);
    } else {
      s.data = lstget(key, v);
      Value *e = lstassocptr(key, &v);
      w = e ? lstcdrptr(*e) : nullptr;
    }
    s.word = wordat(w);
    s.area = state();
    std::string look = quick ? ", the quick look" : ", the look";
    expectsame(built, s.area, c.name + look + (level ? " by level" : " by key") + " changed nothing");
    return s;
  };
  for (const Case &c : cases) {
    for (bool level : {false, true}) {
      std::string where = std::string(c.name) + (level ? ", by level" : ", by key");
      Seen quick = run(c, level, true);
      EXPECT_EQ(quick.answer, level ? c.level : c.get) << where;
      if (quick.answer == QDECLINED) continue;
      Seen general = run(c, level, false);
      EXPECT_EQ(quick.word, general.word) << where;
      EXPECT_EQ(quick.answer == QDONE, general.word >= 0) << where;
      if (!level) {
        EXPECT_EQ(quick.data, general.data) << where;
      }
      expectsame(quick.area, general.area, where);
    }
  }
}

// ---------------------------------------------------------------- the store by level

const char JLOCERR[] = "ロケーションが偶数でないか範囲外 LOC = %d";
const char ELOCERR[] = "location error LOC = %d";

// The binding store as the public primitives do it, step by step: entries
// deeper than the level leave the front, their spine pair first, then the
// entry; the entry of the level has its value released; else a new entry
// (level) is pushed. A list at a location out of order is reported as the
// store reports it, and ends the walk.
Value *levsetmodel(Value level, Value *slot) {
  if (*slot == EMPTY) *slot = NIL;
  for (int32_t steps = 0; islist(*slot) && steps <= celsize(); steps++) {
    int32_t l = valpay(*slot);
    if ((uint32_t)l >= (uint32_t)celwords() || (l & 1)) {
      errshowf("lstlevset", JLOCERR, ELOCERR, (int)l);
      celdmp(*slot);
      celscratch();
      break;
    }
    Value e = *lstcarptr(*slot);
    if (!islist(e)) break;
    Value k = *lstcarptr(e);
    if (k == level) {
      Value *d = lstcdrptr(e);
      celfree(d);
      return d;
    }
    if (k < level) break;
    Value spine = *slot;
    *slot = *lstcdrptr(spine);
    *lstcarptr(spine) = NIL;
    *lstcdrptr(spine) = NIL;
    celfree(&spine);
    celfree(&e);
  }
  Value entry = lstcons(level, NIL);
  if (entry == UNKNOWN || !lstpush(entry, slot)) return celscratch();
  return lstcdrptr(entry);
}

// lstlevset, whose usual steps are inline, against the model: the word
// answered, the list and the whole area, when the level is found, when
// deeper levels are released first (more of them than the inline steps
// take), when a shallower one is reached, on an empty list, with an entry
// at pair 0 and at locations out of order (the location error), and for
// the new entry's two pairs at every place of the rover, the pairs after it
// free, taken or written, nearly full and full. Then against itself: a
// second store at the level answers the same word, which lstlevptr finds,
// and takes or frees no pair.
TEST_F(CellArea, StoreByLevelAsItsModel) {
  auto deeper = [&] {  // ((5 . "x") (4 . (s "t")) (2 . 7))
    return list({dotted(mknum(5), str("x")), dotted(mknum(4), list({sym("s"), str("t")})),
                 dotted(mknum(2), mknum(7))});
  };
  auto found = [&] {  // ((5 . a) (4 . (p "q")) (3 . 9) (1 . b))
    return list({dotted(mknum(5), sym("a")), dotted(mknum(4), list({sym("p"), str("q")})),
                 dotted(mknum(3), mknum(9)), dotted(mknum(1), sym("b"))});
  };
  auto front = [&] { return list({dotted(mknum(3), str("x")), dotted(mknum(1), sym("a"))}); };
  auto shallower = [&] { return list({dotted(mknum(2), sym("a")), dotted(mknum(1), sym("b"))}); };
  auto atpair0 = [&] { return list({mkval(LIST, 0), dotted(mknum(1), sym("a"))}); };
  auto oddend = [&] { return endingin(list({dotted(mknum(3), sym("a"))}), mkval(LIST, 7)); };
  auto oddentry = [&] { return list({mkval(LIST, 7), dotted(mknum(1), sym("a"))}); };
  auto noentry = [&] { return list({mknum(5), dotted(mknum(1), sym("a"))}); };
  struct Case {
    const char *name;
    std::function<Value()> build;
    int32_t level;
    bool many;  // takes too many pairs for a rover placed early
  };
  const Case cases[] = {
      {"the level at the front, holding a text", front, 3, false},
      {"the level after deeper ones", found, 3, false},
      {"deeper levels released to the end", deeper, 1, false},
      {"seventy deeper levels released", [&] { return entries(100, 70, entries(1, 1, NIL)); }, 1, true},
      {"a shallower level reached", shallower, 3, false},
      {"an unset list", [] { return EMPTY; }, 1, false},
      {"nil", [] { return NIL; }, 0, false},
      {"an entry at pair 0, a level above", atpair0, 3, false},
      {"an entry at pair 0, a level below it", atpair0, -1, false},
      {"an odd location after a deeper level", oddend, 1, false},
      {"an odd location for the list", [] { return mkval(LIST, 7); }, 1, false},
      {"a list past the area", [] { return mkval(LIST, 600); }, 1, false},
      {"an entry at an odd location", oddentry, 2, false},
      {"an element that is no entry", noentry, 2, false},
  };
  struct Seen {
    int64_t word;
    Value data, slot;
    AreaState area;
  };
  auto run = [&](const Place &p, const Case &c, bool model) {
    fresh();
    Value slot = c.build();
    place(p);
    Value level = mknum(c.level);
    Value *w = model ? levsetmodel(level, &slot) : lstlevset(level, &slot);
    Seen s{wordat(w), *w, slot, state()};
    if (!model && s.word >= 0) {
      std::string where = std::string(p.name) + ", " + c.name + ", stored again";
      EXPECT_EQ(wordat(lstlevptr(level, slot)), s.word) << where;
      Value *again = lstlevset(level, &slot);
      EXPECT_EQ(wordat(again), s.word) << where;
      EXPECT_EQ(*again, EMPTY) << where;
      EXPECT_EQ(celfrees(), s.area.frees) << where;
      EXPECT_EQ(celrover(), s.area.rover) << where;
      EXPECT_EQ(reports(), "") << where;
    }
    return s;
  };
  int reported = 0;
  for (const Place &p : PLACES) {
    for (const Case &c : cases) {
      if (c.many && p.rover >= 0 && p.rover < 150) continue;
      std::string where = std::string(p.name) + ", " + c.name;
      Seen store = run(p, c, false), model = run(p, c, true);
      EXPECT_EQ(store.word, model.word) << where;
      EXPECT_EQ(store.data, model.data) << where;
      EXPECT_EQ(store.slot, model.slot) << where;
      expectsame(store.area, model.area, where);
      reported += !store.area.said.empty();
    }
  }
  EXPECT_GT(reported, 0);  // the location errors and no space were met
}

}  // namespace
