// symbols_test.cpp - the hash table of names: the hash of four bytes, probing,
// the overflow slot, definition lists, and the builtin registry.
#include "core/symbols.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "lisp/printer.h"

namespace {

using std::string;
using tavtest::report;

class SymbolTable : public tavtest::Storage {
 protected:
  void names(int16_t h) {
    tavtest::Sizes s;
    s.names = h;
    restart(s);
  }
  // the slot of a name given as a C text, through a temporary string
  static int16_t slotof(const string &name) {
    int16_t s = make(name);
    int16_t i = hshval(s);
    nstfree(s);
    return i;
  }
  static int16_t keyof(const string &name) {
    int16_t s = make(name);
    int16_t k = hshkey(s);
    nstfree(s);
    return k;
  }
  static Value deflist(const char *name) {
    int16_t s = nstmake(name);
    Value v = hshget(s);
    nstfree(s);
    return v;
  }
};

Value handler1(Value, Value *) { return TRUE; }
Value handler2(Value, Value *) { return NIL; }

// ---------------------------------------------------------------- hashing

TEST_F(SymbolTable, HashOfBytesZeroOneFourEleven) {
  // h = h * 32 + (byte AND 31) over the bytes 0, 1, 4 and 11 inside the
  // name; the slot is h mod H + 1, H = 3000
  struct Case {
    string name;
    int16_t slot;
  } cases[] = {
      {"", 1},
      {"a", 2},               // 1
      {"A", 2},               // 65 AND 31 is 1 too
      {"\xff", 32},           // 31
      {"ab", 35},             // 1 * 32 + 2
      {"abcd", 35},           // byte 4 lies outside
      {"abcde", 1094},        // 34 * 32 + 5
      {"abXYe", 1094},        // bytes 2 and 3 do not count
      {"abcdefghijk", 1094},  // byte 11 lies outside
      {"abcdefghijkl", 1989}, // 1093 * 32 + 12 = 34988
      {"zz", 859},            // 26 * 32 + 26
      {"~~~~~~~~~~~~", 751},  // 30 * 33825 = 1014750
  };
  for (const Case &c : cases) EXPECT_EQ(keyof(c.name), c.slot) << c.name;
}

TEST_F(SymbolTable, SameTextThroughDifferentNumbers) {
  int16_t a = nstmake("ab"), b = nstmake("ab");
  ASSERT_NE(a, b);
  int16_t frees = hshfrees();
  int16_t i = hshval(a);
  EXPECT_EQ(hshval(b), i);
  EXPECT_EQ(hshfind(b), i);
  EXPECT_EQ(hshdefptr(a), hshdefptr(b));
  EXPECT_EQ(hshfrees(), frees - 1);
  // the slot owns a copy of the name: the callers keep theirs
  int16_t own = hshslot(i)->name;
  EXPECT_NE(own, a);
  EXPECT_NE(own, b);
  nstfree(a);
  nstfree(b);
  EXPECT_EQ(text(own), "ab");
  EXPECT_EQ(slotof("ab"), i);
  *hshdefptr(own) = list({mknum(1)});
  EXPECT_EQ(shape(deflist("ab")), "(1)");
}

TEST_F(SymbolTable, CollisionsProbeToTheNextSlot) {
  EXPECT_EQ(keyof("abcdefg"), keyof("abxdefg"));
  EXPECT_EQ(slotof("abcdefg"), 1094);
  EXPECT_EQ(slotof("abxdefg"), 1095);
  EXPECT_EQ(slotof("abzdefg"), 1096);
  EXPECT_EQ(slotof("abcdefg"), 1094);
  int16_t s = nstmake("abxdefg");
  EXPECT_EQ(hshfind(s), 1095);
  nstfree(s);
  s = nstmake("abydefg");  // same hash, never placed
  EXPECT_EQ(hshfind(s), 0);
  nstfree(s);
  EXPECT_EQ(hshfrees(), 3000 - 3);
}

TEST_F(SymbolTable, ProbingWrapsFromTheLastSlotToTheFirst) {
  names(10);
  EXPECT_EQ(keyof("i"), 10);  // 9 mod 10 + 1
  EXPECT_EQ(keyof("s"), 10);  // 19 mod 10 + 1
  EXPECT_EQ(slotof("i"), 10);
  EXPECT_EQ(slotof("s"), 1);
  EXPECT_EQ(slotof(""), 2);  // the empty name hashes to 1, taken
  EXPECT_EQ(slotof("s"), 1);
  EXPECT_EQ(slotof(""), 2);
}

TEST_F(SymbolTable, UnseenNamesInsertNothing) {
  int16_t frees = hshfrees();
  int16_t s = nstmake("never");
  EXPECT_EQ(hshget(s), NIL);
  EXPECT_EQ(hshfind(s), 0);
  EXPECT_EQ(hshfrees(), frees);
  Value *d = hshdefptr(s);  // this one takes a slot
  EXPECT_EQ(*d, EMPTY);
  EXPECT_EQ(hshfrees(), frees - 1);
  EXPECT_EQ(hshget(s), NIL);
  EXPECT_NE(hshfind(s), 0);
  nstfree(s);
  EXPECT_EQ(reports(), "");
}

TEST_F(SymbolTable, FullTableOverflowsIntoSlotZero) {
  names(10);
  int16_t slot[10];
  for (int i = 0; i < 10; i++) {
    slot[i] = slotof(std::string("n").append(std::to_string(i)));
    EXPECT_GE(slot[i], 1);
    EXPECT_LE(slot[i], 10);
  }
  EXPECT_EQ(hshfrees(), 0);
  EXPECT_EQ(reports(), "");

  int16_t eleven = nstmake("eleventh");
  EXPECT_EQ(hshval(eleven), 0);
  EXPECT_EQ(reports(), report("hshval", "no space for name"));
  EXPECT_EQ(hshfind(eleven), 0);  // looking does not report
  EXPECT_EQ(reports(), "");
  Value *d = hshdefptr(eleven);
  EXPECT_EQ(d, &hshslot(0)->deflist);
  EXPECT_EQ(reports(), report("hshval", "no space for name"));
  *d = list({sym("shared")});
  int16_t twelve = nstmake("twelfth");
  EXPECT_EQ(hshdefptr(twelve), d);  // every name without a slot shares it
  reports();
  for (int i = 0; i < 10; i++) EXPECT_EQ(slotof(std::string("n").append(std::to_string(i))), slot[i]);
  EXPECT_EQ(hshfrees(), 0);
  EXPECT_EQ(reports(), "");
  celfree(d);
}

// ---------------------------------------------------------------- registry

TEST_F(SymbolTable, BuiltinsAreRegisteredUnderTheirNames) {
  int16_t frees = nstfrees();
  basstd("car", handler1);
  basstd("cdr", handler2);
  EXPECT_EQ(Bascount, 2);
  EXPECT_EQ(Bastable[0].handler, handler1);
  EXPECT_EQ(Bastable[1].handler, handler2);
  EXPECT_EQ(shape(deflist("car")), "((100 (110 . 0)))");
  EXPECT_EQ(shape(deflist("cdr")), "((100 (110 . 1)))");
  // the temporary names are released: only the slots' copies stay
  EXPECT_EQ(nstfrees(), frees - 2);

  basstd("car", handler2);  // the newer definition goes in front
  EXPECT_EQ(shape(deflist("car")), "((100 (110 . 2) (110 . 0)))");
  Value defs = lstget(Keydef, deflist("car"));
  EXPECT_TRUE(celnumis(lstcdr(lstnth(0, defs)), 2));
  EXPECT_EQ(reports(), "");
}

TEST_F(SymbolTable, RegistryHoldsAtMost256) {
  for (int i = 0; i < 256; i++) basstd(std::string("f").append(std::to_string(i)).c_str(), handler1);
  EXPECT_EQ(Bascount, 256);
  EXPECT_EQ(reports(), "");
  int16_t frees = hshfrees();
  basstd("onemore", handler2);
  EXPECT_EQ(reports(), report("basstd", "too big function number"));
  EXPECT_EQ(Bascount, 256);
  EXPECT_EQ(deflist("onemore"), NIL);
  EXPECT_EQ(hshfrees(), frees);
  EXPECT_EQ(Bastable[255].handler, handler1);
  EXPECT_EQ(shape(deflist("f255")), "((100 (110 . 255)))");
}

TEST_F(SymbolTable, GlobalsAreBoundAtLevelZero) {
  int16_t frees = nstfrees();
  Value three = mknum(3);
  int16_t pi = basval("pi", three);
  EXPECT_EQ(text(pi), "pi");
  EXPECT_EQ(shape(deflist("pi")), "((80 (0 . 3)))");
  Value bindings = lstget(Keyval, deflist("pi"));
  Value *at0 = lstlevptr(mknum(0), bindings);
  ASSERT_NE(at0, nullptr);
  EXPECT_EQ(*at0, mknum(3));

  // a second definition replaces the value, releasing the old one; the
  // value given is copied, the caller keeps it
  Value s1 = str("first"), s2 = str("second");
  int16_t again = basval("pi", s1);
  int16_t third = basval("pi", s2);
  EXPECT_EQ(shape(deflist("pi")), "((80 (0 . \"second\")))");
  Value stored = *lstlevptr(mknum(0), lstget(Keyval, deflist("pi")));
  EXPECT_NE(val16(stored), val16(s2));
  EXPECT_EQ(text(val16(s1)), "first");
  EXPECT_EQ(text(val16(s2)), "second");
  nstfree(pi);
  nstfree(again);
  nstfree(third);
  celfree(&s1);
  celfree(&s2);
  // what stays: the slot's copy of the name and the stored copy
  EXPECT_EQ(nstfrees(), frees - 2);
}

TEST_F(SymbolTable, KindKeys) {
  struct Case {
    Value key;
    int32_t n;
  } cases[] = {{Keyval, 80}, {Keycls, 90},  {Keydef, 100}, {Keystd, 110},
               {Keymcr, 120}, {Keylam, 130}, {Keymth, 140}};
  for (const Case &c : cases) EXPECT_EQ(c.key, mknum(c.n));
}

// ---------------------------------------------------------------- sizes and dump

TEST(SymbolTableSizes, BlocksAboveTheLimitOrEmptyAreRefused) {
  struct Case {
    int32_t h;
    int want;
  } cases[] = {{10921, 0}, {10922, 0}, {0, -1}, {-1, -1}, {1, 0}, {HSHMAXSLOTS, 0}, {HSHMAXSLOTS + 1, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(hshini(c.h), c.want) << c.h;
    if (c.want == 0) {
      EXPECT_EQ(hshsize(), c.h);
      EXPECT_EQ(hshfrees(), c.h);
    }
    hshend();
  }
}

TEST_F(SymbolTable, DumpOfASlot) {
  int16_t i = slotof("ab");
  reports();
  hshdmp(i);
  string d = reports();
  EXPECT_EQ(d.substr(0, 11), "  35. ab = ");
  EXPECT_EQ(d.back(), '\n');
}

}  // namespace
