// cells_test.cpp - the cell area: next-fit and first-fit allocation, copy and
// release by ownership, the list primitives, association and binding lists,
// reals as values, the dumps and the largest structures the area holds.
#include "core/cells.h"
#include "core/reals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using std::string;
using tavtest::report;

// free pairs and free string numbers, to see that nothing leaks
struct Counts {
  int32_t pairs, nums;
  bool operator==(const Counts &o) const { return pairs == o.pairs && nums == o.nums; }
};

std::ostream &operator<<(std::ostream &o, const Counts &c) {
  return o << "{pairs " << c.pairs << ", numbers " << c.nums << "}";
}

class CellArea : public tavtest::Storage {
 protected:
  static Counts counts() { return Counts{celfrees(), nstfrees()}; }

  void pairs(int32_t c) {
    tavtest::Sizes s;
    s.pairs = c;
    restart(s);
  }
  // releases the pair at an even location, as releasing its list would
  static void drop(int16_t loc) {
    Value v = mkval(LIST, loc);
    celfree(&v);
  }
};

const string NOSPACE = report("celnew", "no space");
const string NOSNEW = report("celsnew", "no space");
const string NOTLIST = "paramater to be list or nil";

// ---------------------------------------------------------------- allocation

TEST_F(CellArea, StartUpSizes) {
  EXPECT_EQ(celsize(), 7000);
  EXPECT_EQ(celwords(), 14000);
  EXPECT_EQ(celfrees(), 6999);  // pair 0 is never counted
  EXPECT_EQ(*celword(0), NIL);
  EXPECT_EQ(celnew(), 2);
  EXPECT_EQ(celfrees(), 6998);
}

TEST_F(CellArea, NextFitThenWrap) {
  pairs(6);  // pairs at 2, 4, 6, 8, 10
  EXPECT_EQ(celnew(), 2);
  EXPECT_EQ(celnew(), 4);
  EXPECT_EQ(celnew(), 6);
  drop(4);
  EXPECT_EQ(celnew(), 8);  // after the pair handed out last, not the hole
  EXPECT_EQ(celnew(), 10);
  EXPECT_EQ(celnew(), 4);  // the end of the area: back to 2
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(celfrees(), 0);
  EXPECT_EQ(celnew(), 0);
  EXPECT_EQ(reports(), NOSPACE);
  drop(6);
  drop(2);
  EXPECT_EQ(celnew(), 6);  // the rover stands at 4
  EXPECT_EQ(celnew(), 2);
}

TEST_F(CellArea, ReleasedPairsHoldZero) {
  Value v = list({mknum(1), mknum(2)});
  int32_t first = val16(v), second = val16(*lstcdrptr(v));
  celfree(&v);
  EXPECT_EQ(v, EMPTY);
  for (int32_t l : {first, first + 1, second, second + 1}) EXPECT_EQ(*celword(l), 0) << l;
}

TEST_F(CellArea, PairWithEmptyCarIsNotHandedOutAgain) {
  pairs(4);  // pairs at 2, 4, 6
  int16_t held = celcons(EMPTY, NIL);
  ASSERT_EQ(held, 2);
  EXPECT_EQ(celfrees(), 2);
  EXPECT_EQ(celnew(), 4);
  EXPECT_EQ(celnew(), 6);
  EXPECT_EQ(celnew(), 0);  // the rover passes 2 again and must not take it
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(celfrees(), 0);
  drop(4);
  EXPECT_EQ(celsnew(1), 4);  // first fit from 2 skips the held pair too
  EXPECT_EQ(celsnew(0), 0);
  EXPECT_EQ(reports(), NOSNEW);
  // a list whose element was emptied keeps its pairs; releasing frees them
  drop(held);
  EXPECT_EQ(celfrees(), 1);
  EXPECT_EQ(celnew(), 2);
}

TEST_F(CellArea, FreePairWrittenThroughALocationCountsAsInUse) {
  pairs(6);  // pairs at 2, 4, 6, 8, 10
  *celword(6) = mknum(5);  // a store into the car of a free pair
  EXPECT_EQ(celnew(), 2);
  EXPECT_EQ(celnew(), 4);
  EXPECT_EQ(celnew(), 8);  // 6 holds a value: the search passes it
  EXPECT_EQ(*celword(6), mknum(5));
  drop(2);
  drop(4);
  drop(8);
  EXPECT_EQ(celsnew(2), 2);  // runs stop at it as at any pair in use
  EXPECT_EQ(celsnew(2), 8);
  EXPECT_EQ(*celword(6), mknum(5));
  EXPECT_EQ(reports(), "");
}

// The quick look at the k pairs after a location answers as looking at each
// in turn would: free in the map, both words blank. Around the words of the
// free map, with one pair of the run taken, or free with a word written,
// and at the end of the area, where the pairs past the last are never free.
TEST_F(CellArea, QuickRunAgreesWithAPairByPairLook) {
  pairs(200);  // pairs 1 to 199, at 2 to 398
  auto bypair = [](int32_t at, int k) {
    for (int i = 1; i <= k; i++) {
      int32_t q = (at >> 1) + i;
      if (!bmptest(&Celfreemap, q) || Celarea[2 * q] != 0 || Celarea[2 * q + 1] != 0) return false;
    }
    return true;
  };
  enum { NONE, TAKEN, CAR, CDR };
  int checked = 0, refused = 0;
  for (int32_t first : {1, 55, 60, 62, 63, 64, 120, 126, 127, 128, 190, 193, 194, 197, 199}) {
    for (int k = 0; k <= 6; k++) {
      for (int what : {NONE, TAKEN, CAR, CDR}) {
        for (int j = 0; j < (what == NONE ? 1 : k); j++) {
          int32_t at = 2 * (first - 1), q = first + j;
          bool inside = q < celsize();
          if (what == TAKEN && inside) bmpclr(&Celfreemap, q);
          if (what == CAR && inside) Celarea[2 * q] = mknum(7);
          if (what == CDR && inside) Celarea[2 * q + 1] = NIL;
          bool want = bypair(at, k);
          EXPECT_EQ(celquickrun(at, k), want) << "first " << first << " k " << k << " case " << what
                                               << " at " << j;
          checked++;
          refused += !want;
          if (inside) {
            Celarea[2 * q] = Celarea[2 * q + 1] = 0;
            if (what == TAKEN) bmpset(&Celfreemap, q);
          }
        }
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, checked);  // both answers were met
  EXPECT_EQ(celfrees(), 199);
  EXPECT_EQ(reports(), "");
}

// The look at a run of any length answers as the pair-by-pair look too,
// wherever in a long run the pair that spoils it lies, and refuses a run
// past the last pair.
TEST_F(CellArea, BlankRunAgreesWithAPairByPairLook) {
  pairs(400);  // pairs 1 to 399
  auto bypair = [](int32_t at, int32_t k) {
    for (int32_t i = 1; i <= k; i++) {
      int32_t q = (at >> 1) + i;
      if (!bmptest(&Celfreemap, q) || Celarea[2 * q] != 0 || Celarea[2 * q + 1] != 0) return false;
    }
    return true;
  };
  int checked = 0, refused = 0;
  for (int32_t first : {1, 60, 64, 200, 330, 399}) {
    for (int32_t k : {0, 1, 62, 63, 64, 65, 127, 130, 200}) {
      for (int32_t j : {-1, 0, 1, 62, 63, 64, 100, 126, 129, 199}) {
        if (j >= k) continue;
        int32_t at = 2 * (first - 1), q = first + j;
        bool inside = j >= 0 && q < celsize();
        if (inside) Celarea[2 * q + 1] = NIL;  // a free pair with its cdr written
        bool want = bypair(at, k);
        EXPECT_EQ(celblankrun(at, k), want) << "first " << first << " k " << k << " at " << j;
        checked++;
        refused += !want;
        if (inside) Celarea[2 * q + 1] = 0;
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, checked);
  EXPECT_EQ(celfrees(), 399);
}

TEST_F(CellArea, FirstFitRuns) {
  pairs(10);  // pairs at 2 .. 18
  for (int16_t l : {2, 4, 6, 8}) EXPECT_EQ(celnew(), l);
  drop(4);
  EXPECT_EQ(celsnew(1), 4);
  drop(4);
  EXPECT_EQ(celsnew(2), 10);  // the hole at 4 is too short
  EXPECT_EQ(celfrees(), 4);
  int16_t zero = celsnew(0);  // the first free pair, taken
  EXPECT_EQ(zero, 4);
  EXPECT_EQ(celfrees(), 3);
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(celsnew(-1), 0);
  EXPECT_EQ(reports(), NOSNEW);
  EXPECT_EQ(celfrees(), 3);
  drop(6);  // free now: 6, 14, 16, 18
  EXPECT_EQ(celsnew(4), 0);  // 6 alone, then the run at 14 reaches the end
  EXPECT_EQ(reports(), NOSNEW);
  EXPECT_EQ(celsnew(3), 14);
  EXPECT_EQ(celfrees(), 1);
}

TEST_F(CellArea, RunsDoNotMoveTheRover) {
  pairs(10);
  for (int i = 0; i < 9; i++) celnew();
  for (int16_t l : {2, 4, 8, 10}) drop(l);
  EXPECT_EQ(celnew(), 2);      // wrapped: the rover stands at 2
  EXPECT_EQ(celsnew(2), 8);    // 4 alone is too short
  EXPECT_EQ(celnew(), 4);      // next-fit goes on from 2, not after the run
}

TEST_F(CellArea, VectorsOfNils) {
  int16_t v = celvec(3);
  ASSERT_NE(v, 0);
  EXPECT_EQ(shape(mkval(LIST, v)), "(nil nil nil)");
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(*celword(v + 2 * i), NIL);
    EXPECT_EQ(*celword(v + 2 * i + 1), i < 2 ? mkval(LIST, v + 2 * i + 2) : NIL);
  }
  int16_t one = celvec(0);
  ASSERT_NE(one, 0);
  EXPECT_EQ(shape(mkval(LIST, one)), "(nil)");
  EXPECT_EQ(celfrees(), 6999 - 4);
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(celvec(-1), 0);
  EXPECT_EQ(reports(), NOSNEW);
  EXPECT_EQ(celvec(7000), 0);
  EXPECT_EQ(reports(), NOSNEW);
  EXPECT_EQ(celfrees(), 6999 - 4);
}

TEST_F(CellArea, ConsWithoutAFreePairLeavesPairZero) {
  pairs(3);  // pairs at 2 and 4
  celnew();
  celnew();
  *celword(0) = mknum(11);
  *celword(1) = mknum(12);
  Counts before = counts();
  EXPECT_EQ(celcons(mknum(5), mknum(6)), 0);
  EXPECT_EQ(reports(), NOSPACE);
  // the values handed over are released, not left owned by nobody
  EXPECT_EQ(celcons(str("kept?"), list({})), 0);
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(lstcons(sym("x"), NIL), UNKNOWN);
  EXPECT_EQ(reports(), NOSPACE);
  Value slot = NIL;
  EXPECT_EQ(lstpush(str("y"), &slot), nullptr);
  EXPECT_EQ(slot, NIL);
  EXPECT_EQ(*celword(0), mknum(11));
  EXPECT_EQ(*celword(1), mknum(12));
  EXPECT_EQ(counts(), before);
}

// ---------------------------------------------------------------- copy and release

TEST_F(CellArea, CopyGoesCdrFirst) {
  int16_t a = make("a"), b = make("b");
  Value orig = lstcons(mkval(SYMBOL, a), lstcons(mkval(SYMBOL, b), NIL));
  ASSERT_EQ(orig, mkval(LIST, 4));  // (b) at 2, its front at 4
  Value copy = celdup(orig);
  // the copy of (b) is made first: its text 3 and its pair 6, then a's text 4
  // and the front pair 8
  EXPECT_EQ(copy, mkval(LIST, 8));
  EXPECT_EQ(*celword(8), mkval(SYMBOL, 4));
  EXPECT_EQ(*celword(9), mkval(LIST, 6));
  EXPECT_EQ(*celword(6), mkval(SYMBOL, 3));
  EXPECT_EQ(*celword(7), NIL);
  EXPECT_EQ(text(3), "b");
  EXPECT_EQ(text(4), "a");
  celfree(&copy);
  celfree(&orig);
}

TEST_F(CellArea, CopyOwnsNewTextsAndReleasesExactly) {
  Counts start = counts();
  Value orig = list({sym("a"), str("bc"), list({sym("d"), dotted(sym("e"), mknum(7))}), mknum(3),
                     mkval(LOC, 9), TRUE, UNKNOWN});
  const string form = "(a \"bc\" (d (e . 7)) 3 #9 t unk)";
  ASSERT_EQ(shape(orig), form);
  Counts built = counts();

  Value copy = celdup(orig);
  EXPECT_EQ(shape(copy), form);
  EXPECT_TRUE(celequal(orig, copy));
  EXPECT_NE(copy, orig);
  // every name and string of the copy has a number of its own
  std::vector<int16_t> on, cn;
  auto collect = [](Value v, std::vector<int16_t> &out, auto &self) -> void {
    if (isname(v)) out.push_back(val16(v));
    if (islist(v)) {
      self(*lstcarptr(v), out, self);
      self(*lstcdrptr(v), out, self);
    }
  };
  collect(orig, on, collect);
  collect(copy, cn, collect);
  ASSERT_EQ(on.size(), 4u);
  ASSERT_EQ(cn.size(), 4u);
  for (int16_t c : cn)
    for (int16_t o : on) EXPECT_NE(c, o);
  EXPECT_EQ(built.pairs - counts().pairs, start.pairs - built.pairs);
  EXPECT_EQ(built.nums - counts().nums, 4);

  celfree(&copy);
  EXPECT_EQ(counts(), built);
  EXPECT_EQ(shape(orig), form);
  celfree(&orig);
  EXPECT_EQ(counts(), start);
}

// The copy walks a list's spine first and takes the pairs afterwards; what
// it takes must be what copying one pair at a time takes: each pair's cdr
// copied, then its car, then its own pair. The reference here does exactly
// that, on the same structure built in the same fresh area, with a few
// pairs released in the middle so that the rover skips around.
Value pairwise(Value v) {
  if (isname(v)) return mkval(valtag(v), nstdup(valstr(v)));
  if (!islist(v)) return v;
  Value cdr = pairwise(*lstcdrptr(v));
  Value car = pairwise(*lstcarptr(v));
  return lstcons(car, cdr);
}

TEST_F(CellArea, CopyTakesThePairsOfAPairByPairCopy) {
  auto build = [&] {
    Value gap1 = list({mknum(1), mknum(2), mknum(3)});
    Value v = list({sym("a"), list({str("b"), list({mknum(4), sym("c")}), dotted(sym("d"), str("e"))}),
                    mknum(5), list({}), TRUE});
    Value gap2 = list({mknum(6), mknum(7)});
    Value tail = list({list({list({sym("f")})}), mknum(8)});
    celfree(&gap1);
    Value all = lstcons(v, lstcons(tail, NIL));
    celfree(&gap2);
    return all;
  };
  auto words = [] {
    std::vector<Value> w(celword(0), celword(0) + celwords());
    return w;
  };
  pairs(200);
  Value orig = build();
  Value fast = celdup(orig);
  std::vector<Value> got = words();
  string gotshape = shape(fast);
  pairs(200);
  Value again = build();
  Value slow = pairwise(again);
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(gotshape, shape(slow));
  EXPECT_EQ(got, words());
  EXPECT_EQ(reports(), "");
}

// A list of numbers is copied into the pairs after the rover a word of the
// free map at a time, and an entry (number . number) into the one pair after
// it: wherever the run starts in a word, however long the list, and wherever
// a pair ahead is taken or free with a word written, the copy takes the
// pairs, and leaves the words, free map, rover and free count, of a
// pair-by-pair copy.
TEST_F(CellArea, CopyAfterTheRoverTakesThePairsOfAPairByPairCopyAroundTheMapWords) {
  enum { NONE, TAKEN, CAR, CDR };
  struct Seen {
    std::vector<Value> words;
    std::vector<bool> free;  // the free map, pair by pair
    int32_t rover, frees;
    Value copy;
  };
  auto run = [&](int32_t fillers, int32_t len, int what, int32_t j, bool fast, bool entries) {
    pairs(entries ? 900 : 600);
    for (int32_t i = 0; i < fillers; i++) lstcons(mknum(-1), NIL);
    Value v = NIL;
    for (int32_t i = 0; i < len; i++)
      v = lstcons(entries ? lstcons(mknum(i), mknum(i * i)) : mknum(i), v);
    int32_t q = (celrover() >> 1) + 1 + j;
    if (what == TAKEN) bmpclr(&Celfreemap, q);
    if (what == CAR) Celarea[2 * q] = mknum(7);
    if (what == CDR) Celarea[2 * q + 1] = NIL;
    Value copy = fast ? celdup(v) : pairwise(v);
    std::vector<bool> free;
    for (int32_t p = 0; p < celsize(); p++) free.push_back(bmptest(&Celfreemap, p));
    std::vector<Value> words(celword(0), celword(0) + celwords());
    return Seen{words, free, celrover(), celfrees(), copy};
  };
  for (bool entries : {false, true}) {
    for (int32_t fillers : {0, 1, 30, 63}) {
      for (int32_t len : {1, 63, 64, 65, 130}) {
        int32_t unspoiled = run(fillers, len, NONE, 0, true, entries).rover;
        for (int what : {NONE, TAKEN, CAR, CDR}) {
          for (int32_t j : {0, 1, 30, 62, 63, 64, 65, 100, 127, 128}) {
            if (what == NONE && j > 0) break;
            Seen fast = run(fillers, len, what, j, true, entries);
            Seen slow = run(fillers, len, what, j, false, entries);
            std::string where = std::string(entries ? "entries" : "numbers") + " fillers " +
                                std::to_string(fillers) + " length " + std::to_string(len) +
                                " case " + std::to_string(what) + " at " + std::to_string(j);
            EXPECT_EQ(fast.copy, slow.copy) << where;
            EXPECT_EQ(fast.rover, slow.rover) << where;
            EXPECT_EQ(fast.frees, slow.frees) << where;
            EXPECT_TRUE(fast.words == slow.words) << where;
            EXPECT_TRUE(fast.free == slow.free) << where;
            // a pair passed inside the run puts the copy's last pair one further
            bool passed = (what == TAKEN || what == CAR) && j < (entries ? 2 * len : len);
            EXPECT_EQ(fast.rover, unspoiled + (passed ? 2 : 0)) << where;
          }
        }
      }
    }
  }
  EXPECT_EQ(reports(), "");
}

// A name's list value handed over past the pairs its first copy and that
// copy's registration would take and give back: for chains of numbers and
// of entries, walked once, and for every other shape, the answer, the copy
// and the whole area are those of the look at the tree, the look at the run
// and the copy made in turn.
TEST_F(CellArea, HandOverPastTheFirstCopyAsTheLooksAndTheCopyInTurn) {
  struct Seen {
    bool done;
    Value copy;
    std::vector<Value> words;
    std::vector<bool> free;
    int32_t rover, frees;
    string said;
  };
  auto numbers = [](int n) {
    Value v = NIL;
    for (int i = n; i > 0; i--) v = lstcons(mknum(i), v);
    return v;
  };
  auto lastpair = [](Value v) {
    while (islist(*lstcdrptr(v))) v = *lstcdrptr(v);
    return valpay(v);
  };
  struct Shape {
    const char *name;
    bool handed;  // whether the first copy can be left out
    std::function<Value()> build;
  };
  const Shape shapes[] = {
      {"five numbers", true, [&] { return numbers(5); }},
      {"seventy numbers", true, [&] { return numbers(70); }},
      {"one number", true, [&] { return numbers(1); }},
      {"a dotted end", true, [&] { return lstcons(mknum(1), lstcons(mknum(2), mknum(3))); }},
      {"a text inside", false, [&] { return list({mknum(1), str("two"), mknum(3)}); }},
      {"a text at the end", false, [&] { return lstcons(mknum(1), str("end")); }},
      {"a list inside", true, [&] { return list({mknum(1), list({mknum(2), mknum(3)}), mknum(4)}); }},
      {"entries", true, [&] {
         return list({dotted(mknum(1), mknum(1)), mknum(0), dotted(mknum(2), mknum(4)),
                      dotted(TRUE, NIL)});
       }},
      {"an entry holding a text", false, [&] { return list({dotted(mknum(1), str("one")), mknum(2)}); }},
      {"an entry free", false, [&] {
         Value v = list({dotted(mknum(1), mknum(1)), dotted(mknum(2), mknum(4))});
         bmpset(&Celfreemap, valpay(*lstcarptr(*lstcdrptr(v))) >> 1);
         return v;
       }},
      {"a pair of the chain free", false, [&] {
         Value v = numbers(6);
         bmpset(&Celfreemap, valpay(*lstcdrptr(*lstcdrptr(v))) >> 1);
         return v;
       }},
      {"a chain round to its start", false, [&] {
         Value v = numbers(4);
         Celarea[lastpair(v) + 1] = v;
         return v;
       }},
      {"an odd location in a cdr", false, [&] {
         Value v = numbers(3);
         Celarea[lastpair(v) + 1] = mkval(LIST, 7);
         return v;
       }},
      {"a pair ahead written", false, [&] {
         Value v = numbers(8);
         Celarea[celrover() + 2 * 5] = mknum(9);
         return v;
       }},
  };
  auto run = [&](const Shape &shape, bool past) {
    pairs(400);
    for (int i = 0; i < 40; i++) lstcons(mknum(-i), NIL);  // the run starts inside a map word
    Value v = shape.build();
    Seen got{false, UNKNOWN, {}, {}, 0, 0, ""};
    if (past) {
      got.done = celduppast(v, &got.copy);
    } else {
      int32_t n = celplainpairs(v, celwords() / 2);
      if (n >= 0 && celblankrun(celrover(), n + 1)) {
        int32_t at = celrover();
        celmarkrun(at, n + 1, true);
        Celrover = 2 * ((at >> 1) + n + 1);
        got.copy = celdup(v);
        celmarkrun(at, n + 1, false);
        got.done = true;
      }
    }
    got.words.assign(celword(0), celword(0) + celwords());
    for (int32_t p = 0; p < celsize(); p++) got.free.push_back(bmptest(&Celfreemap, p));
    got.rover = celrover();
    got.frees = celfrees();
    got.said = reports();
    return got;
  };
  for (const Shape &shape : shapes) {
    Seen past = run(shape, true), inturn = run(shape, false);
    EXPECT_EQ(past.done, shape.handed) << shape.name;
    EXPECT_EQ(past.done, inturn.done) << shape.name;
    EXPECT_EQ(past.copy, inturn.copy) << shape.name;
    EXPECT_TRUE(past.words == inturn.words) << shape.name;
    EXPECT_TRUE(past.free == inturn.free) << shape.name;
    EXPECT_EQ(past.rover, inturn.rover) << shape.name;
    EXPECT_EQ(past.frees, inturn.frees) << shape.name;
    EXPECT_EQ(past.said, inturn.said) << shape.name;
  }
}

// A list longer than an area of the original size could hold is copied by
// the same walk, into a big area, again taking the pairs a pair-by-pair
// copy takes (the blocks of the walk grow with the area).
TEST_F(CellArea, CopyOfAListLongerThanTheOriginalAreaTakesThePairsOfAPairByPairCopy) {
  enum { LENGTH = 20000 };
  auto build = [] {
    Value v = NIL;
    for (int i = 0; i < LENGTH; i++) {
      Value gap = lstcons(mknum(-i), NIL);
      v = lstcons(i % 1000 ? mknum(i) : lstcons(mknum(i), NIL), v);
      if (i % 3) celfree(&gap);
    }
    return v;
  };
  auto words = [] { return std::vector<Value>(celword(0), celword(0) + celwords()); };
  pairs(3 * LENGTH);
  Value orig = build();
  Value fast = celdup(orig);
  ASSERT_TRUE(islist(fast));
  EXPECT_EQ(lstlen(fast), LENGTH);
  std::vector<Value> got = words();
  pairs(3 * LENGTH);
  Value again = build();
  Value slow = pairwise(again);
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(got, words());
  EXPECT_EQ(reports(), "");
}

// A cdr chain made circular through a location is no list: its copy is
// refused once the chain is longer than the area has pairs, and nothing of
// the partial copy is kept.
TEST_F(CellArea, CopyOfACircularChainIsRefused) {
  Value v = list({sym("x"), mknum(1), mknum(2)});
  Counts built = counts();
  Value *last = lstcdrptr(*lstcdrptr(*lstcdrptr(v)));
  *last = v;  // the last cdr leads back to the front
  Value copy = celdup(v);
  EXPECT_EQ(copy, UNKNOWN);
  EXPECT_NE(reports().find(report("celcpy", "no space")), string::npos);
  EXPECT_EQ(counts(), built);
  *last = NIL;
  celfree(&v);
}

TEST_F(CellArea, CopyOfAnOddLocationIsRefused) {
  Value v = list({mknum(1)});
  EXPECT_EQ(celcpy(3), 0);
  EXPECT_EQ(reports(), report("celcpy", "cell number to be even"));
  int16_t c = celcpy(val16(v));
  ASSERT_NE(c, 0);
  EXPECT_EQ(shape(mkval(LIST, c)), "(1)");
}

TEST_F(CellArea, ReverseCopiesTheTopLevel) {
  Value orig = lstcons(sym("a"), lstcons(sym("b"), lstcons(list({sym("c")}), sym("d"))));
  ASSERT_EQ(shape(orig), "(a b (c) . d)");
  Counts before = counts();
  Value r = celrev(orig);
  EXPECT_EQ(shape(r), "((c) b a)");  // the dotted tail is dropped
  celfree(&r);
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(shape(orig), "(a b (c) . d)");

  Value s = sym("x");
  Value rs = celrev(s);
  EXPECT_NE(val16(rs), val16(s));
  EXPECT_EQ(shape(rs), "x");
  EXPECT_EQ(celrev(mknum(4)), mknum(4));
  EXPECT_EQ(celrev(NIL), NIL);
}

// ---------------------------------------------------------------- list access

TEST_F(CellArea, LocationErrorsGiveAWordReadingNil) {
  struct Case {
    int32_t payload;
    int loc;  // as reported: the low 16 bits, signed
  } cases[] = {
      {3, 3}, {-2, -2}, {14000, 14000}, {14001, 14001}, {0x1FFFE, -2}, {0xFFFF, -1}, {32767, 32767},
  };
  Value *lo = celword(0), *hi = celword(celwords() - 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payload);
    Value v = mkval(LIST, c.payload);
    char dump[80];
    snprintf(dump, sizeof dump, "CLS=08h NMB=%08ld LIST   %8ld\n", (long)c.payload, (long)c.payload);
    string msg = "location error LOC = " + std::to_string(c.loc);

    Value *p = lstcarptr(v);
    EXPECT_EQ(*p, NIL);
    EXPECT_TRUE(p < lo || p > hi);
    EXPECT_EQ(reports(), report("lstcarptr", msg) + dump);
    Value *q = lstcdrptr(v);
    EXPECT_EQ(*q, NIL);
    EXPECT_TRUE(q < lo || q > hi);
    EXPECT_EQ(reports(), report("lstcdrptr", msg) + dump);
  }
  // the low 16 bits of the payload name the location
  EXPECT_EQ(lstcarptr(mkval(LIST, 0x10004)), celword(4));
  EXPECT_EQ(lstcdrptr(mkval(LIST, 0x10004)), celword(5));
  EXPECT_EQ(lstcarptr(mkval(LIST, 0)), celword(0));
  EXPECT_EQ(lstcarptr(mkval(LIST, 13998)), celword(13998));
  EXPECT_EQ(reports(), "");
}

TEST_F(CellArea, LocationErrorInJapanese) {
  Errmid = 0;
  lstcarptr(mkval(LIST, 3));
  char want[160];
  snprintf(want, sizeof want, "%s", msgsjis("ロケーションが偶数でないか範囲外 LOC = %d"));
  string fmt = want;
  size_t at = fmt.find("%d");
  ASSERT_NE(at, string::npos);
  string msg = fmt.substr(0, at) + "3" + fmt.substr(at + 2);
  EXPECT_EQ(msg.substr(0, 4), "\x83\x8D\x83\x50");  // ロケ in Shift-JIS
  string got = reports();
  EXPECT_EQ(got.substr(0, got.find('\n', 1) + 1), report("lstcarptr", msg));
}

TEST_F(CellArea, ScratchWordIsReleasedWhenHandedOutAgain) {
  Counts before = counts();
  Value *p = lstcarptr(mkval(LIST, 5));
  *p = str("written through a failed location");
  *lstcdrptr(mkval(LIST, 7)) = list({sym("q")});  // releases the string
  lstcarptr(mkval(LIST, 9));                       // releases the list
  EXPECT_EQ(counts(), before);
}

TEST_F(CellArea, CarAndCdrByTag) {
  Value l = list({sym("x"), sym("y")});  // (y) at 2, front at 4: word 5 holds (y)
  ASSERT_EQ(l, mkval(LIST, 4));
  struct Case {
    Value v;
    string car, cdr;
    bool reported;
  } cases[] = {
      {NIL, "nil", "nil", false},
      {l, "x", "(y)", false},
      {mknum(5), "y", "nil", false},
      {mkval(LOC, 5), "y", "nil", false},
      {TRUE, "unk", "unk", true},
      {UNKNOWN, "unk", "unk", true},
      {EMPTY, "unk", "unk", true},
      {mkval(SYMBOL, 1), "unk", "unk", true},
      {mkval(STRING, 1), "unk", "unk", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(shape(c.v));
    EXPECT_EQ(shape(lstcar(c.v)), c.car);
    EXPECT_EQ(reports(), c.reported ? report("lstcar", NOTLIST) : "");
    EXPECT_EQ(shape(lstcdr(c.v)), c.cdr);
    EXPECT_EQ(reports(), c.reported ? report("lstcdr", NOTLIST) : "");
  }
  EXPECT_EQ(lstcar(l), *celword(4));  // the word itself, not a copy
}

TEST_F(CellArea, CarOfANumberNamingNoWord) {
  // the word is outside the area: it is not read, the location is reported
  for (int32_t w : {14000, -1, 20000}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(lstcar(mknum(w)), NIL);
    EXPECT_NE(reports().find("location error LOC = " + std::to_string(w)), string::npos);
    EXPECT_EQ(lstcdr(mkval(LOC, w)), NIL);
    EXPECT_NE(reports().find("location error LOC = " + std::to_string(w)), string::npos);
  }
}

TEST_F(CellArea, NthElement) {
  Value ab = list({sym("a"), sym("b")});
  struct Case {
    int16_t n;
    Value v;
    string want;
    bool reported;
  } cases[] = {
      {0, ab, "a", false},  {1, ab, "b", false},        {2, ab, "nil", false},
      {5, ab, "nil", false}, {-1, ab, "nil", false},    {0, NIL, "nil", false},
      {3, mkval(LOC, 4), "nil", false},                  {0, TRUE, "unk", true},
      {0, mknum(4), "unk", true},                        {0, mkval(STRING, 1), "unk", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + shape(c.v));
    EXPECT_EQ(shape(lstnth(c.n, c.v)), c.want);
    EXPECT_EQ(reports(), c.reported ? report("lstnth", NOTLIST) : "");
  }
  EXPECT_EQ(lstnthptr(1, ab), lstcarptr(*lstcdrptr(ab)));
  EXPECT_EQ(lstnthptr(0, ab), lstcarptr(ab));
  EXPECT_EQ(lstnthptr(2, ab), nullptr);
  EXPECT_EQ(lstnthptr(-1, ab), nullptr);
  EXPECT_EQ(lstnthptr(0, NIL), nullptr);
}

TEST_F(CellArea, ConsPushAndLength) {
  Value one = lstcons(sym("x"), EMPTY);
  EXPECT_EQ(shape(one), "(x)");
  EXPECT_EQ(*lstcdrptr(one), NIL);

  Value slot = EMPTY;  // an unset slot counts as the empty list
  EXPECT_EQ(lstpush(mknum(2), &slot), &slot);
  lstpush(mknum(1), &slot);
  EXPECT_EQ(shape(slot), "(1 2)");

  struct Case {
    Value v;
    int16_t len;
  } cases[] = {
      {slot, 2}, {one, 1}, {lstcons(mknum(1), mknum(2)), 1}, {NIL, 0}, {mknum(3), 0}, {EMPTY, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(lstlen(c.v), c.len) << shape(c.v);
  EXPECT_TRUE(lstp(one));
  EXPECT_FALSE(lstp(NIL));
}

// ---------------------------------------------------------------- comparison

TEST_F(CellArea, EqualityByContent) {
  struct Case {
    Value a, b;
    bool equal;
  } cases[] = {
      {mknum(3), mknum(3), true},
      {mknum(3), mknum(4), false},
      {mknum(3), mkval(LOC, 3), false},
      {sym("ab"), sym("ab"), true},
      {sym("ab"), str("ab"), false},
      {str(string("a\0b", 3)), str(string("a\0c", 3)), false},
      {list({sym("a"), list({mknum(1)})}), list({sym("a"), list({mknum(1)})}), true},
      {list({sym("a"), sym("b")}), list({sym("a"), sym("b"), sym("c")}), false},
      {dotted(sym("a"), sym("b")), list({sym("a"), sym("b")}), false},
      {NIL, NIL, true},
      {EMPTY, NIL, false},
      {TRUE, TRUE, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(celequal(c.a, c.b), c.equal) << shape(c.a) << " " << shape(c.b);
    EXPECT_EQ(celequal(c.b, c.a), c.equal) << shape(c.b) << " " << shape(c.a);
  }
}

TEST_F(CellArea, NumberAndNameTests) {
  EXPECT_TRUE(celnumis(mknum(5), 5));
  EXPECT_TRUE(celnumis(mkval(LOC, 5), 5));
  EXPECT_TRUE(celnumis(mknum(0x10005), 5));  // the low 16 bits
  EXPECT_TRUE(celnumis(mknum(-1), -1));
  EXPECT_FALSE(celnumis(mknum(6), 5));
  EXPECT_FALSE(celnumis(str("5"), 5));
  EXPECT_FALSE(celnumis(mkval(LIST, 4), 4));

  EXPECT_TRUE(celnameis(sym("ab"), "ab"));
  EXPECT_TRUE(celnameis(str("ab"), "ab"));
  EXPECT_FALSE(celnameis(sym("ab"), "abc"));
  EXPECT_FALSE(celnameis(sym("abc"), "ab"));
  EXPECT_FALSE(celnameis(mknum(1), "1"));
}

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

// ---------------------------------------------------------------- reals

TEST_F(CellArea, RealsBecomeNumbersOrTexts) {
  struct Case {
    double x;
    const char *text;  // nullptr: a NUMBER
    int32_t n;
  } cases[] = {
      {2.0, nullptr, 2},
      {-7.9, "-7.9", 0},
      {3.0e9, "3000000000", 0},
      {129999999.0, nullptr, 129999999},
      {-129999999.0, nullptr, -129999999},
      {130000000.0, "130000000", 0},
      {-130000000.0, "-130000000", 0},
      {129999999.5, "129999999.5", 0},
      {0.5, "0.5", 0},
      {1.0 / 3.0, "0.3333333333", 0},
      {1e20, "1E+20", 0},
      {1e-5, "1E-05", 0},
      {-0.0, nullptr, 0},
      {0.0, nullptr, 0},
      {HUGE_VAL, "INF", 0},
      {-HUGE_VAL, "-INF", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    Value v = celfromreal(c.x);
    if (c.text) {
      EXPECT_EQ(valtag(v), STRING);
      EXPECT_EQ(text(val16(v)), c.text);
    } else {
      EXPECT_EQ(v, mknum(c.n));
    }
    celfree(&v);
  }
}

TEST_F(CellArea, ValuesReadAsReals) {
  struct Case {
    string text;
    double want;
  } cases[] = {
      {"1.5E3", 1500},   {"  42", 42},     {"\t\n -3.25", -3.25}, {"abc", 0},
      {"0x1A", 0},       {"0X10", 0},      {"12abc", 12},         {".5", 0.5},
      {"5.", 5},         {"-", 0},         {"", 0},               {"1e", 1},
      {"2E+2", 200},     {"1.5e-1x", 0.15}, {"+7", 7},            {".", 0},
      {string("12\0 34", 6), 12},
      {string(254, ' ') + "78", 7},  // only the first 255 bytes are read
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Value s = str(c.text), y = sym(c.text);
    EXPECT_DOUBLE_EQ(celtoreal(s), c.want);
    EXPECT_DOUBLE_EQ(celtoreal(y), c.want);
    celfree(&s);
    celfree(&y);
  }
  EXPECT_EQ(celtoreal(mknum(-5)), -5.0);
  EXPECT_EQ(celtoreal(mkval(LOC, 7)), 7.0);
  EXPECT_EQ(celtoreal(TRUE), 0.0);
  EXPECT_EQ(celtoreal(NIL), 0.0);
  Value l = list({mknum(4)});
  EXPECT_EQ(celtoreal(l), 0.0);
  EXPECT_EQ(reports(), "");
}

// The conversions under reals must give what "%.10G" and strtod give, to
// the last digit and bit, where those are hardest: rounding at the tenth
// digit, the edges of the range, subnormals, NaN and the infinities, and
// texts that overflow or underflow (those the fast reading leaves to strtod).
TEST(RealConversions, TrickyValuesAsTheCLibrary) {
  const double reals[] = {
      9999999999.5,   99999999995.0,   0.99999999995, 1.00000000005,  0.00001234567891,
      123456789.05,   5e-324,          -5e-324,       2.2250738585072014e-308,
      1.7976931348623157e308, -1.7976931348623157e308, 1e-5, 1e-4, 1e10, 1e9,
      123456.78905,   -0.0,            std::nan(""),  -std::nan(""),  HUGE_VAL,
      0.1 + 0.2,      1.0 / 3.0,       2.0 / 3.0,     3.141592653589793, 1e21,
  };
  for (double x : reals) {
    char fast[64], slow[64];
    celrealtext(x, fast, sizeof fast);
    std::snprintf(slow, sizeof slow, "%.10G", x);
    EXPECT_STREQ(fast, slow) << "real " << x;
  }
  const char *texts[] = {
      "1e400",  "-1e400", "1e-400", "4.9406564584124654e-324", "2.4703282292062328e-324",
      "+.5",    "-0",     "+0",     "9007199254740993",        "0.1000000000000000055511151231257827",
      "5.",     ".5",     "1E+308", "1.7976931348623159e308",  "00000000000000000000000001",
      "123456789012345678901234567890e-20",
  };
  for (const char *t : texts) {
    double fast = celnumreal(t, t + std::strlen(t)), slow = std::strtod(t, nullptr);
    EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << "text " << t;
  }
}

// ---------------------------------------------------------------- dumps

TEST_F(CellArea, DumpLinesByTag) {
  struct Case {
    Value v;
    const char *line;
  } cases[] = {
      {EMPTY, "CLS=00h NMB=00000000 EMPTY\n"},
      {NIL, "CLS=01h NMB=00000000 NIL\n"},
      {UNKNOWN, "CLS=02h NMB=00000000 UNKNOWN\n"},
      {TRUE, "CLS=03h NMB=00000000 TRUE\n"},
      {mknum(-5), "CLS=04h NMB=-0000005 NUMBER       -5\n"},
      {mkval(LOC, 123), "CLS=05h NMB=00000123 LOC         123\n"},
      {mkval(LIST, 8), "CLS=08h NMB=00000008 LIST          8\n"},
      {mkval(9, 1), "CLS=09h NMB=00000001 \n"},
      {EOL, "CLS=0fh NMB=00000000 \n"},
  };
  for (const Case &c : cases) {
    celdmp(c.v);
    EXPECT_EQ(reports(), c.line);
  }
  Value s = sym("abc");
  celdmp(s);
  string d = reports();
  EXPECT_EQ(d.substr(0, 27), "CLS=06h NMB=00000001 SYMBOL");
  EXPECT_EQ(d.substr(27, 6), "   1.(");
  EXPECT_EQ(d.substr(d.size() - 6), "\"abc\"\n");
}

TEST_F(CellArea, DumpOfTheWholeArea) {
  pairs(3);
  int16_t l = celcons(mknum(5), mknum(6));
  ASSERT_EQ(l, 2);
  celdmpa();
  EXPECT_EQ(reports(),
            "\n*** CELDMPA ***\n"
            "SIZE OF CPX AREA =     6\n"
            "*0000. CLS=01h NMB=00000000 NIL\n"
            "*0002. CLS=04h NMB=00000005 NUMBER        5\n"
            " 0003. CLS=04h NMB=00000006 NUMBER        6\n");
}

// ---------------------------------------------------------------- area sizes

TEST(CellAreaSizes, BlocksAboveTheLimitOrEmptyAreRefused) {
  struct Case {
    int32_t pairs;
    int want;
  } cases[] = {{8191, 0},         {8192, 0},          {0, -1}, {-1, -1}, {1, 0},
               {CELMAXPAIRS, 0}, {CELMAXPAIRS + 1, -1}, {INT32_MAX, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(celini(c.pairs), c.want) << c.pairs;
    if (c.want == 0) {
      EXPECT_EQ(celsize(), c.pairs);
    }
    celend();
  }
}

// ---------------------------------------------------------------- the largest structures

class CellAreaFull : public CellArea {
 protected:
  void SetUp() override {
    tavtest::Sizes s;
    s.pairs = 8191;  // the largest area: 8190 pairs besides pair 0
    s.nums = 16383;
    s.text = 32767;
    start(s);
  }
  // a list of n one-letter names, built from its end
  static Value names(int n) {
    Value v = NIL;
    for (int i = n - 1; i >= 0; i--) v = lstcons(sym(string(1, (char)('a' + i % 26))), v);
    return v;
  }
};

// The copy and compare recurse once per element along the cdr, or per level
// of nesting: about 0.5 MiB of stack in a debug build and 0.9 MiB with the
// sanitizers. They run on a thread of their own stack size, so that they
// do not depend on the limit of the process's stack.
const size_t BIGSTACK = 16u << 20;

TEST_F(CellAreaFull, LongestListThatCanBeCopied) {
  tavtest::onstack(BIGSTACK, [&] {
    Counts start = counts();
    Value orig = names(4095);
    ASSERT_EQ(lstlen(orig), 4095);
    Value copy = celdup(orig);
    EXPECT_EQ(celfrees(), 0);  // every pair of the area in use
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(lstlen(copy), 4095);
    EXPECT_TRUE(celequal(orig, copy));
    EXPECT_EQ(shape(lstnth(4094, copy)), "m");
    celfree(&copy);
    EXPECT_EQ(celfrees(), 4095);
    EXPECT_TRUE(celequal(orig, orig));
    celfree(&orig);
    EXPECT_EQ(counts(), start);
  });
}

TEST_F(CellAreaFull, ListFillingTheArea) {
  tavtest::onstack(BIGSTACK, [&] {
    Counts start = counts();
    Value orig = names(8190);
    ASSERT_EQ(lstlen(orig), 8190);
    EXPECT_EQ(celfrees(), 0);
    Value same = orig;
    EXPECT_TRUE(celequal(orig, same));
    Counts built = counts();
    // a copy cannot be made: it fails without taking pairs or names for good
    Value copy = celdup(orig);
    EXPECT_NE(reports().find(NOSPACE), string::npos);
    celfree(&copy);
    EXPECT_EQ(counts(), built);
    EXPECT_EQ(shape(lstnth(8189, orig)), string(1, (char)('a' + 8189 % 26)));
    celfree(&orig);
    EXPECT_EQ(counts(), start);
  });
}

TEST_F(CellAreaFull, DeepestNestingThatCanBeCopied) {
  tavtest::onstack(BIGSTACK, [&] {
    Counts start = counts();
    Value v = sym("core");
    for (int i = 0; i < 4094; i++) v = lstcons(v, NIL);  // ((((core))))
    Value copy = celdup(v);
    EXPECT_EQ(reports(), "");
    EXPECT_TRUE(celequal(v, copy));
    Value inner = copy;
    for (int i = 0; i < 4094; i++) inner = *lstcarptr(inner);
    EXPECT_EQ(shape(inner), "core");
    Value originner = v;
    for (int i = 0; i < 4094; i++) originner = *lstcarptr(originner);
    EXPECT_NE(val16(inner), val16(originner));  // a text of its own
    celfree(&copy);
    celfree(&v);
    EXPECT_EQ(counts(), start);
  });
}

TEST_F(CellAreaFull, PartialCopyLeaksNothing) {
  tavtest::onstack(BIGSTACK, [&] {
    Value orig = names(5000);  // 3190 pairs left for a copy of 5000
    Counts built = counts();
    Value copy = celdup(orig);
    EXPECT_NE(reports().find(NOSPACE), string::npos);
    celfree(&copy);
    EXPECT_EQ(counts(), built);
    celfree(&orig);
  });
}

}  // namespace
