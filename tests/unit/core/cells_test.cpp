// cells_test.cpp - the cell area itself: next-fit and first-fit allocation,
// runs, vectors, release, the area's sizes, and the quick steps of each.
#include "core/cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;
using tavtest::Counts;
using tavtest::report;
using tavtest::NOSNEW;
using tavtest::NOSPACE;
using tavtest::BLANK;
using tavtest::Place;
using tavtest::PLACES;
using tavtest::expectsame;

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
          EXPECT_EQ(celblankrunquick(at, k), want) << "first " << first << " k " << k << " case " << what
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

// ---------------------------------------------------------------- quick steps

// The quick step to the next pair, celnextquick, and its taking by
// celtakepair, against celnew and the pair's words written after it:
// wherever the rover stands in a word of the free map, with the pairs after
// it taken or written through a location, at the area's end, nearly full
// and full. Where the quick step finds no pair it has changed nothing.
TEST_F(CellArea, QuickNextPairIsThePairTheSearchTakes) {
  auto build = [&](const Place &p) {
    fresh();
    list({mknum(1), str("two"), list({mknum(3)})});
    Value gap = numbers(5);
    celfree(&gap);  // free pairs behind the rover
    place(p);
  };
  auto run = [&](const Place &p, bool quick) {
    build(p);
    int32_t got = -1;  // the quick step found no pair
    if (quick) {
      int32_t q = celnextquick(celrover());
      if (q) got = celtakepair(q, mknum(7), NIL);
    } else {
      got = celnew();
      if (got) {
        *celword(got) = mknum(7);
        *celword(got + 1) = NIL;
      }
    }
    return std::make_pair(got, state());
  };
  for (const Place &p : PLACES) {
    auto quick = run(p, true);
    EXPECT_EQ(quick.first >= 0, p.next) << p.name;
    if (quick.first < 0) {
      build(p);
      expectsame(quick.second, state(), std::string(p.name) + ", no pair found");
      continue;
    }
    auto general = run(p, false);
    EXPECT_EQ(quick.first, general.first) << p.name;
    expectsame(quick.second, general.second, p.name);
  }
}

// celconsquick, which never declines, against celcons: the pair taken, its
// words, and the values released when no pair is free, for values that own
// nothing, texts and lists, at every place of the rover.
TEST_F(CellArea, QuickConsAsCons) {
  struct Case {
    const char *name;
    std::function<Value()> car, cdr;
  };
  const Case cases[] = {
      {"a number and nil", [] { return mknum(5); }, [] { return NIL; }},
      {"a text and a list", [&] { return str("car"); }, [&] { return numbers(3); }},
      {"a list and a name", [&] { return list({str("in"), mknum(2)}); }, [&] { return sym("n"); }},
  };
  auto run = [&](const Place &p, const Case &c, bool quick) {
    fresh();
    Value car = c.car(), cdr = c.cdr();
    place(p);
    int32_t got = quick ? celconsquick(car, cdr) : celcons(car, cdr);
    return std::make_pair(got, state());
  };
  for (const Place &p : PLACES) {
    for (const Case &c : cases) {
      std::string where = std::string(p.name) + ", " + c.name;
      auto quick = run(p, c, true), general = run(p, c, false);
      EXPECT_EQ(quick.first, general.first) << where;
      expectsame(quick.second, general.second, where);
    }
  }
}

// celdelquick against celdel, and celfreequick against celfree, on lists
// whose pairs own nothing, own texts, hold sublists, end in a text, a chain
// made circular through a location, a pair of it already free and cdrs
// that lead to an odd location, to pair 0 or past the area; in a roomy area
// and in a full one, whose map words the release opens again. The slot the
// free forms empty, and values that are no list, are compared too.
TEST_F(CellArea, QuickReleaseAsRelease) {
  struct Shape {
    const char *name;
    bool list;  // released by location too (celdel)
    std::function<Value()> build;
  };
  const Shape shapes[] = {
      {"pairs owning nothing", true, [&] { return numbers(6); }},
      {"seventy pairs owning nothing", true, [&] { return numbers(70); }},
      {"one pair", true, [&] { return numbers(1); }},
      {"entries", true, [&] { return list({dotted(mknum(1), mknum(2)), dotted(mknum(3), NIL)}); }},
      {"texts", true, [&] { return list({sym("a"), str("b"), mknum(3)}); }},
      {"numbers, then a text", true, [&] { return list({mknum(1), mknum(2), str("c"), mknum(4)}); }},
      {"sublists", true, [&] { return list({mknum(1), numbers(3), list({str("x")}), mknum(5)}); }},
      {"ending in a text", true, [&] { return lstcons(mknum(1), lstcons(mknum(2), str("end"))); }},
      {"ending in a number", true, [&] { return lstcons(mknum(1), mknum(2)); }},
      {"a chain round to its start", true, [&] { return circular(numbers(4)); }},
      {"a chain with a text round to its start", true,
       [&] { return circular(list({mknum(1), str("t"), mknum(3)})); }},
      {"a pair of the chain free", true, [&] {
         Value v = numbers(5);
         bmpset(&Celfreemap, valpay(*lstcdrptr(*lstcdrptr(v))) >> 1);
         return v;
       }},
      {"a cdr to an odd location", true, [&] { return endingin(numbers(3), mkval(LIST, 7)); }},
      {"a cdr to pair 0", true, [&] { return endingin(numbers(2), mkval(LIST, 0)); }},
      {"a cdr past the area", true, [&] { return endingin(numbers(2), mkval(LIST, 500)); }},
      {"a text", false, [&] { return str("lone"); }},
      {"a name", false, [&] { return sym("lone"); }},
      {"a number", false, [] { return mknum(3); }},
      {"t", false, [] { return TRUE; }},
      {"nil", false, [] { return NIL; }},
  };
  enum { DELQUICK, DEL, FREEQUICK, FREE };
  auto run = [&](const Shape &s, const Place &p, int how) {
    fresh();
    Value v = s.build();
    place(p);
    switch (how) {
      case DELQUICK: celdelquick(valpay(v)); break;
      case DEL: celdel(valpay(v)); break;
      case FREEQUICK: celfreequick(&v); break;
      case FREE: celfree(&v); break;
    }
    return std::make_pair(v, state());
  };
  const Place roomy{"roomy", 150, BLANK, 0, -1, false, true};
  const Place full{"full", -1, BLANK, 0, 0, false, false};
  for (const Place &p : {roomy, full}) {
    for (const Shape &s : shapes) {
      std::string where = std::string(s.name) + " in an area " + p.name;
      if (s.list) {
        auto quick = run(s, p, DELQUICK), general = run(s, p, DEL);
        expectsame(quick.second, general.second, "by location, " + where);
      }
      auto quick = run(s, p, FREEQUICK), general = run(s, p, FREE);
      EXPECT_EQ(quick.first, general.first) << where;
      expectsame(quick.second, general.second, "from a slot, " + where);
    }
  }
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

}  // namespace
