// celcopy_test.cpp - copies by ownership and their release, the copy's walk
// against a pair-by-pair copy, reverse, the one-copy hand-over, the largest.
#include "core/cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;
using tavtest::Counts;
using tavtest::report;
using tavtest::NOSPACE;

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
    Value temps = NIL;
    if (past) {
      got.done = lsthandlistquick(v, &temps, &got.copy) == QDONE;
    } else {
      int32_t n = celplainpairs(v, celwords() / 2);
      if (n >= 0 && celblankrun(celrover(), n + 1)) {
        int32_t at = celrover();
        celmarkrun(at, n + 1, true);
        Celrover = 2 * ((at >> 1) + n + 1);
        got.copy = celdup(v);
        celmarkrun(at, n + 1, false);
        if (!lstpush(got.copy, &temps)) got.copy = UNKNOWN;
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
