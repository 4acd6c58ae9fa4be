// exhaustion_strings_test.cpp - the string area filled to its limits: live
// texts past the change offset, every number taken, records that no longer
// fit; the texts in use survive and the free counts come back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/strings.h"
#include "fixture.h"

namespace {

using tavtest::report;

class StringsFull : public tavtest::Storage {
 protected:
  // a half of 1024 bytes whose change offset is 512, and 60 numbers
  void SetUp() override {
    tavtest::Sizes s;
    s.nums = 60;
    s.text = 1024;
    s.change = 512;
    start(s);
  }
  static int half() { return (int)(nstnext() / (EstPos)estsize()); }
};

// Live texts beyond the change offset make every creation find NEXT POINT
// past CHANGE POINT. With nothing released since the last compaction another
// one cannot gain a byte, so it must not run: copying every live text again
// on each creation made a nearly full area quadratic.
TEST_F(StringsFull, NoCompactionWithoutGarbage) {
  std::vector<int16_t> live;
  for (int i = 0; i < 6; i++) live.push_back(make(std::string(100, (char)('a' + i))));
  ASSERT_GT((int)(nstnext() % (EstPos)estsize()), 512);
  estchg();  // one compaction leaves a packed half
  const int packed = half();
  for (int i = 0; i < 20; i++) {
    SCOPED_TRACE(i);
    live.push_back(make("x"));
    ASSERT_NE(live.back(), 0);
    EXPECT_EQ(half(), packed) << "a packed half was copied again";
  }
  // garbage makes a compaction worth its while again once half as many
  // bytes as it copies have been appended since the last one: 606 + 40
  // bytes were copied or made, 101 became garbage; with 42 bytes appended,
  // six records of 52 bytes make 354, past the 303 needed, so the seventh
  // creation compacts
  nstfree(live.front());
  live.erase(live.begin());
  live.push_back(make("y"));
  EXPECT_EQ(half(), packed);
  int made = 0;
  while (half() == packed && made < 8) {
    live.push_back(make(std::string(50, 'z')));
    ASSERT_NE(live.back(), 0);
    made++;
  }
  EXPECT_NE(half(), packed);
  EXPECT_EQ(made, 7);
  for (int i = 0; i < 5; i++) EXPECT_EQ(text(live[(size_t)i]), std::string(100, (char)('b' + i)));
  EXPECT_EQ(reports(), "");
}

// Texts in use filling most of a half, and a loop that makes and releases a
// short text: compacting at each creation copied the whole area each time.
// A compaction now waits until half as many bytes as it copied have been
// appended, or until a record does not fit: about one for every 29 turns
// (the 324 bytes left over, 11 at a turn). Whether a creation fails is not
// changed by when compactions run.
TEST_F(StringsFull, ANearlyFullAreaDoesNotCompactAtEachCreation) {
  std::vector<int16_t> live;
  for (int i = 0; i < 7; i++) live.push_back(make(std::string(98, (char)('a' + i))));  // 700 bytes
  estchg();
  const uint32_t before = estcompactions();
  const int turns = 2000;
  for (int i = 0; i < turns; i++) {
    int16_t t = make("0123456789");
    ASSERT_NE(t, 0);
    nstfree(t);
  }
  const uint32_t ran = estcompactions() - before;
  EXPECT_LE(ran, (uint32_t)(turns / 29 + 2));
  EXPECT_GT(ran, 0u);
  for (int i = 0; i < 7; i++) EXPECT_EQ(text(live[(size_t)i]), std::string(98, (char)('a' + i)));
  // the room is what it was: 324 bytes fit beside the texts in use, 325 not
  EXPECT_NE(make(std::string(322, 'r')), 0);
  EXPECT_EQ(reports(), "");
  nstfree(live.back());
  live.pop_back();
  EXPECT_EQ(estfrees(), 1024 - 6 * 100 - 324);
  EXPECT_EQ(reports(), "");
}
// With every number taken, creations share the overflow number 0, and a
// creation that copies from number 0 replaces the very text it copies: it
// must copy the text 0 held before it, and an empty number 0 copies as the
// empty text.
TEST_F(StringsFull, CopiesFromTheOverflowNumberIntoItself) {
  std::vector<int16_t> live;
  for (int i = 1; i < 60; i++) live.push_back(make("n"));
  const int16_t xy = live[0];
  nstfree(xy);
  ASSERT_EQ(make("XY"), xy);
  ASSERT_EQ(reports(), "");
  const std::string full = report("nstnew", "no space for new string");
  struct Case {
    const char *name;
    bool empty0;  // number 0 released before the creation
    std::function<int16_t()> op;
    const char *want;
  };
  const Case cases[] = {
      {"0 then a text", false, [&] { return nstcat(0, xy); }, "baseXY"},
      {"a text then 0", false, [&] { return nstcat(xy, 0); }, "XYbase"},
      {"0 twice", false, [] { return nstcat(0, 0); }, "basebase"},
      {"part of 0", false, [] { return nstmid(0, 1, 2); }, "as"},
      {"the rest of 0", false, [] { return nstmid(0, 2, -1); }, "se"},
      {"0 copied", false, [] { return nstdup(0); }, "base"},
      {"empty 0 then a text", true, [&] { return nstcat(0, xy); }, "XY"},
      {"a text then empty 0", true, [&] { return nstcat(xy, 0); }, "XY"},
      {"empty 0 twice", true, [] { return nstcat(0, 0); }, ""},
      {"part of empty 0", true, [] { return nstmid(0, 1, 2); }, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(make("base"), 0);
    if (c.empty0) nstfree(0);
    reports();
    EXPECT_EQ(c.op(), 0);
    EXPECT_EQ(text(0), c.want);
    EXPECT_EQ(text(xy), "XY");
    EXPECT_EQ(reports(), full);
  }
}
}  // namespace
