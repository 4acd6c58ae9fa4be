// cells_fixture.h - the fixture of the cell area's tests, one for all of their
// files so that they stay one suite: small areas, lists, the area's whole state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/cellquick.h"
#include "core/cells.h"
#include "fixture.h"

// an attempt's answer by its name, in the reports of a failed check
inline std::ostream &operator<<(std::ostream &o, Quick q) {
  return o << (q == QDONE ? "QDONE" : q == QABSENT ? "QABSENT" : q == QDECLINED ? "QDECLINED" : "?");
}

namespace tavtest {

// free pairs and free string numbers, to see that nothing leaks
struct Counts {
  int32_t pairs, nums;
  bool operator==(const Counts &o) const { return pairs == o.pairs && nums == o.nums; }
};

inline std::ostream &operator<<(std::ostream &o, const Counts &c) {
  return o << "{pairs " << c.pairs << ", numbers " << c.nums << "}";
}

inline const std::string NOSPACE = report("celnew", "no space");
inline const std::string NOSNEW = report("celsnew", "no space");
inline const std::string NOTLIST = "paramater to be list or nil";

// everything of the cell area a program could tell apart, with the reports
struct AreaState {
  std::vector<Value> words;
  std::vector<bool> free;  // the free map, pair by pair
  int32_t rover, frees, nums;
  std::string said;
};

// the first index where two runs differ, or -1
template <typename T>
int64_t firstdiff(const std::vector<T> &a, const std::vector<T> &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; i++)
    if (a[i] != b[i]) return (int64_t)i;
  return a.size() == b.size() ? -1 : (int64_t)n;
}

// two states, every part of them compared; where names the case
inline void expectsame(const AreaState &a, const AreaState &b, const std::string &where) {
  EXPECT_EQ(firstdiff(a.words, b.words), -1) << "the first word that differs, " << where;
  EXPECT_EQ(firstdiff(a.free, b.free), -1) << "the first pair free in one only, " << where;
  EXPECT_EQ(a.rover, b.rover) << where;
  EXPECT_EQ(a.frees, b.frees) << where;
  EXPECT_EQ(a.nums, b.nums) << where;
  EXPECT_EQ(a.said, b.said) << where;
}

// What the pair after the rover (or the one after that) is when a step
// runs: free and blank, taken, or free with a word written through a
// location (its car: the search passes it; its cdr: it is handed out all
// the same).
enum Ahead { BLANK, TAKEN, CARSET, CDRSET };

// where the rover stands when a step runs, and what is ahead of it
struct Place {
  const char *name;
  int32_t rover;  // the pair the rover stands on; -1: where filling left it
  Ahead ahead;
  int32_t at;     // 0: the pair after the rover is as ahead says; 1: the one after that
  int32_t left;   // -1, or the area filled until this many pairs are free
  bool behind;    // the hole at the area's start released last: free pairs behind the rover
  bool next;      // the pair after the rover is free with an empty car: the quick steps take it
};

// An area of 200 pairs has map words of 64 pairs: pair 63 is the last bit
// of the first word, 64 the first of the second; the pair after the last
// (200) is past the area, and the search wraps to the start.
inline const Place PLACES[] = {
    {"early, next blank", 40, BLANK, 0, -1, false, true},
    {"next is a word's last bit", 62, BLANK, 0, -1, false, true},
    {"next is a word's first bit", 63, BLANK, 0, -1, false, true},
    {"next is the second word's last bit", 126, BLANK, 0, -1, false, true},
    {"next taken", 63, TAKEN, 0, -1, false, false},
    {"next taken at a word's end", 62, TAKEN, 0, -1, false, false},
    {"next free, its car written", 63, CARSET, 0, -1, false, false},
    {"next free, its cdr written", 63, CDRSET, 0, -1, false, true},
    {"the one after next taken", 62, TAKEN, 1, -1, false, true},
    {"the one after next free, its car written", 63, CARSET, 1, -1, false, true},
    {"next is the last pair", 198, BLANK, 0, -1, false, true},
    {"next is the last pair, taken", 198, TAKEN, 0, -1, false, false},
    {"on the last pair: the search wraps", 199, BLANK, 0, -1, false, false},
    {"two pairs left, right after the rover", -1, BLANK, 0, 2, false, true},
    {"one pair left, right after the rover", -1, BLANK, 0, 1, false, true},
    {"full", -1, BLANK, 0, 0, false, false},
    {"full but for two pairs behind the rover", -1, BLANK, 0, 0, true, false},
};

class CellArea : public Storage {
 protected:
  static Counts counts() { return Counts{celfrees(), nstfrees()}; }

  void pairs(int32_t c) {
    Sizes s;
    s.pairs = c;
    restart(s);
  }
  // releases the pair at an even location, as releasing its list would
  static void drop(int16_t loc) {
    Value v = mkval(LIST, loc);
    celfree(&v);
  }

  // the proper list (1 2 ... n)
  static Value numbers(int n) {
    Value v = NIL;
    for (int i = n; i > 0; i--) v = lstcons(mknum(i), v);
    return v;
  }
  // the location of a list's last pair
  static int32_t lastpair(Value v) {
    while (islist(*lstcdrptr(v))) v = *lstcdrptr(v);
    return valpay(v);
  }
  // the list v with the cdr of its last pair made end (v itself: a chain
  // made circular through a location)
  static Value endingin(Value v, Value end) {
    *lstcdrptr(mkval(LIST, lastpair(v))) = end;
    return v;
  }
  static Value circular(Value v) { return endingin(v, v); }

  // The words, free map, rover and counts as they are now, and the reports
  // written since the last look.
  AreaState state() {
    AreaState s;
    s.words.assign(celword(0), celword(0) + celwords());
    for (int32_t p = 0; p < celsize(); p++) s.free.push_back(bmptest(&Celfreemap, p));
    s.rover = celrover();
    s.frees = celfrees();
    s.nums = nstfrees();
    s.said = reports();
    return s;
  }

  // A word a step answered with, by its location in the area (which is made
  // again for every run): -2 for none, -1 for a word outside (the scratch).
  static int64_t wordat(const Value *w) {
    if (!w) return -2;
    if (w < celword(0) || w >= celword(0) + celwords()) return -1;
    return w - celword(0);
  }

  // An area of 200 pairs made again, with a list of two numbers at its
  // start that place can release. The values a case builds come next.
  void fresh() {
    pairs(200);
    hole = list({mknum(-1), mknum(-2)});
  }
  // the rover and the pairs ahead of it as p says, by taking pairs (each
  // holding a number) after the values already built
  void place(const Place &p) {
    if (p.left >= 0) {
      while (celfrees() > p.left && celcons(mknum(-3), NIL)) {
      }
    } else {
      while (celrover() < 2 * p.rover && celcons(mknum(-3), NIL)) {
      }
      EXPECT_EQ(celrover(), 2 * p.rover) << p.name;
    }
    if (p.behind) celfree(&hole);
    int32_t q = (celrover() >> 1) + 1 + p.at;
    if (q >= celsize()) return;
    switch (p.ahead) {
      case BLANK: break;
      case TAKEN:
        bmpclr(&Celfreemap, q);
        *celword(2 * q) = mknum(99);
        *celword(2 * q + 1) = NIL;
        break;
      case CARSET: *celword(2 * q) = mknum(5); break;
      case CDRSET: *celword(2 * q + 1) = mknum(6); break;
    }
  }

  Value hole = NIL;  // the list at the area's start that place releases
};

}  // namespace tavtest
