// lists_test.cpp - list access: the location error and its scratch word, car,
// cdr, nth, cons, push, length, the hand-over, equality and the name tests.
#include "core/cells.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;
using tavtest::Counts;
using tavtest::report;
using tavtest::NOTLIST;
using tavtest::AreaState;
using tavtest::Place;
using tavtest::PLACES;
using tavtest::expectsame;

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

// ---------------------------------------------------------------- quick steps

// A value, the local temporaries and the temps of a hand-over, as a case
// builds them
struct HandCase {
  const char *name;
  std::function<Value()> build;
};

// lsthandquick against lsthand: where it answers QDONE, the result, the two
// lists of temporaries and the whole area are lsthand's, with the local
// temporaries empty or holding a list, at every place of the rover; where it
// declines (a value that owns something, a pair after the rover that the
// search must find) nothing at all has changed.
TEST_F(CellArea, QuickHandOverAsTheHandOver) {
  struct Handed {
    HandCase value;
    bool owns;
  };
  const Handed values[] = {
      {{"a number", [] { return mknum(3); }}, false},
      {{"nil", [] { return NIL; }}, false},
      {{"t", [] { return TRUE; }}, false},
      {{"unk", [] { return UNKNOWN; }}, false},
      {{"a location", [] { return mkval(LOC, 9); }}, false},
      {{"a text", [&] { return str("s"); }}, true},
      {{"a name", [&] { return sym("n"); }}, true},
      {{"a list", [&] { return numbers(2); }}, true},
  };
  const HandCase locals[] = {
      {"local nil", [] { return NIL; }},
      {"local unset", [] { return EMPTY; }},
      {"local holding a list", [&] { return list({mknum(1), str("x"), numbers(2)}); }},
  };
  const HandCase temps[] = {
      {"temps nil", [] { return NIL; }},
      {"temps holding a list", [&] { return numbers(3); }},
  };
  struct Seen {
    Quick answer;
    Value result, local, temps;
    AreaState area;
  };
  enum { NONE, QUICK, GENERAL };
  auto run = [&](const Place &p, const Handed &v, const HandCase &l, const HandCase &t, int how) {
    fresh();
    Value val = v.value.build(), local = l.build(), tmps = t.build();
    place(p);
    Seen s{QDONE, mknum(-77), local, tmps, {}};  // -77: no result written
    if (how == QUICK) s.answer = lsthandquick(val, &s.local, &s.temps, &s.result);
    if (how == GENERAL) s.result = lsthand(val, &s.local, &s.temps);
    s.area = state();
    return s;
  };
  for (const Place &p : PLACES) {
    for (const Handed &v : values) {
      for (const HandCase &l : locals) {
        for (const HandCase &t : temps) {
          std::string where = std::string(p.name) + ", " + v.value.name + ", " + l.name + ", " + t.name;
          Seen quick = run(p, v, l, t, QUICK);
          EXPECT_EQ(quick.answer, !v.owns && p.next ? QDONE : QDECLINED) << where;
          Seen other = run(p, v, l, t, quick.answer == QDONE ? GENERAL : NONE);
          EXPECT_EQ(quick.result, other.result) << where;
          EXPECT_EQ(quick.local, other.local) << where;
          EXPECT_EQ(quick.temps, other.temps) << where;
          expectsame(quick.area, other.area, where);
        }
      }
    }
  }
}

// lstpushquick, which never declines, against lstpush: the slot, the answer
// and the area, for values that own nothing, texts and lists, pushed on an
// unset slot, nil and a list, at every place of the rover (full: the value
// is released and the answer is none).
TEST_F(CellArea, QuickPushAsPush) {
  const HandCase values[] = {
      {"a number", [] { return mknum(3); }},
      {"a text", [&] { return str("s"); }},
      {"a list", [&] { return list({sym("a"), mknum(2)}); }},
  };
  const HandCase slots[] = {
      {"an unset slot", [] { return EMPTY; }},
      {"a slot holding nil", [] { return NIL; }},
      {"a slot holding a list", [&] { return numbers(2); }},
  };
  struct Seen {
    bool pushed;
    Value slot;
    AreaState area;
  };
  auto run = [&](const Place &p, const HandCase &v, const HandCase &s, bool quick) {
    fresh();
    Value val = v.build(), slot = s.build();
    place(p);
    Value *got = quick ? lstpushquick(val, &slot) : lstpush(val, &slot);
    EXPECT_TRUE(got == nullptr || got == &slot);
    return Seen{got != nullptr, slot, state()};
  };
  for (const Place &p : PLACES) {
    for (const HandCase &v : values) {
      for (const HandCase &s : slots) {
        std::string where = std::string(p.name) + ", " + v.name + " on " + s.name;
        Seen quick = run(p, v, s, true), general = run(p, v, s, false);
        EXPECT_EQ(quick.pushed, general.pushed) << where;
        EXPECT_EQ(quick.slot, general.slot) << where;
        expectsame(quick.area, general.area, where);
      }
    }
  }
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

}  // namespace
