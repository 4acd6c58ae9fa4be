// exhaustion_strings_test.cpp - the string area filled to its limits: live
// texts past the change offset, every number taken, records that no longer
// fit; the texts in use survive and the free counts come back.
#include <gtest/gtest.h>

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
  // garbage makes the next compaction worth its while again
  nstfree(live.front());
  live.erase(live.begin());
  live.push_back(make("y"));
  EXPECT_NE(half(), packed);
  for (int i = 0; i < 5; i++) EXPECT_EQ(text(live[(size_t)i]), std::string(100, (char)('b' + i)));
  EXPECT_EQ(reports(), "");
}
}  // namespace
