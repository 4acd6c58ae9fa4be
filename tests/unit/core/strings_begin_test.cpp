// strings_begin_test.cpp - the quick steps of a creation against the general
// ones: wherever nstbeginquick takes a text, it leaves what nstbegin would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/strings.h"
#include "core/strpriv.h"
#include "strings_fixture.h"

namespace tavtest {
namespace {

// everything of the string area a program or a later creation can tell
// apart: every number with its record's position and bytes, both halves
// byte for byte, the rover, the free numbers, and what the next creations
// are given
struct AreaState {
  std::vector<uint32_t> records;
  std::string bytes;
  std::string texts;
  int32_t rover = 0, frees = 0;
  std::string after;
  std::string said;
};

class StringBegin : public StringArea {
 protected:
  AreaState state() {
    AreaState s;
    for (int32_t n = 0; n < nstsize(); n++) {
      s.records.push_back(strpriv::Ptab[n]);
      s.texts += std::to_string(n) + "=" + (nstused(n) ? text((int16_t)n) : "-") + " ";
    }
    s.bytes.assign((const char *)strpriv::Halves, 2 * (size_t)strpriv::Esize);
    s.rover = nstrover();
    s.frees = nstfrees();
    // what the area's hidden state (its append point, its garbage, the
    // compaction due) gives the next creations
    for (int i = 0; i < 6; i++) {
      int32_t n = make(std::string((size_t)(7 * i + 3), (char)('a' + i)));
      s.after += std::to_string(n) + ":" + std::to_string(nstrecpos(n)) + " ";
    }
    s.said = reports();
    return s;
  }

  static void expectsame(const AreaState &a, const AreaState &b, const std::string &where) {
    EXPECT_TRUE(a.records == b.records) << where;
    EXPECT_TRUE(a.bytes == b.bytes) << where;
    EXPECT_EQ(a.texts, b.texts) << where;
    EXPECT_EQ(a.rover, b.rover) << where;
    EXPECT_EQ(a.frees, b.frees) << where;
    EXPECT_EQ(a.after, b.after) << where;
    EXPECT_EQ(a.said, b.said) << where;
  }
};

// the creation's own steps around the beginning: the bytes after the
// position given, as nstmakelen writes them
void fill(EstPos at, int32_t len) {
  if (at == ESTNONE) return;
  for (int32_t i = 0; i < len; i++) *estat(at + (EstPos)i) = (uint8_t)('A' + i % 26);
}

TEST_F(StringBegin, QuickStepsLeaveWhatTheGeneralStepsLeave) {
  struct Case {
    const char *name;
    int32_t nums, half;
    std::function<void()> build;
    int32_t len;
    bool quick;  // whether the quick steps take it
  };
  auto texts = [](int k, int32_t len) {
    std::vector<int32_t> made;
    for (int i = 0; i < k; i++) made.push_back(make(std::string((size_t)len, 'x')));
    return made;
  };
  const Case cases[] = {
      {"a fresh area, empty text", 40, 2048, [] {}, 0, true},
      {"a fresh area, one byte", 40, 2048, [] {}, 1, true},
      {"a fresh area, 31 bytes", 40, 2048, [] {}, 31, true},
      {"32 bytes: a longer prefix", 40, 2048, [] {}, 32, false},
      {"a negative length", 40, 2048, [] {}, -1, false},
      {"after texts made", 40, 2048, [&] { texts(5, 9); }, 12, true},
      {"the number after the rover freed before", 40, 2048,
       [&] {
         std::vector<int32_t> t = texts(6, 4);
         nstfree(t[5]);
         nstfree(t[4]);
       },
       5, true},
      {"numbers to wrap round to", 12, 2048,
       [&] {
         std::vector<int32_t> t = texts(11, 2);
         nstfree(t[2]);
       },
       3, false},
      {"every number taken", 12, 2048, [&] { texts(11, 2); }, 3, false},
      {"the half nearly full", 40, 1024, [&] { texts(30, 17); }, 20, false},
      {"past the change point, just compacted", 400, 1024,
       [&] {
         texts(40, 14);
         estchg();
       },
       8, true},
      {"past the change point, nothing compacted yet", 400, 1024, [&] { texts(40, 14); }, 8,
       false},
      {"past the change point with garbage to gain", 400, 1024,
       [&] {
         std::vector<int32_t> t = texts(40, 14);
         for (size_t i = 0; i < t.size(); i += 2) nstfree(t[i]);
       },
       8, false},
  };
  // the case's area built afresh, then begun by one of the two ways (or
  // neither): the position and number given, and the state after
  struct Begun {
    EstPos at = ESTNONE;
    int32_t num = -1;
    AreaState after;
  };
  using Begin = EstPos (*)(int32_t, int32_t *);
  auto begun = [&](const Case &c, Begin begin) {
    restart(small(c.nums, c.half));
    c.build();
    reports();
    Begun b;
    if (begin) {
      b.at = begin(c.len, &b.num);
      fill(b.at, c.len);
    }
    b.after = state();
    return b;
  };
  for (const Case &c : cases) {
    Begun before = begun(c, nullptr), quick = begun(c, strpriv::nstbeginquick);
    EXPECT_EQ(quick.at != ESTNONE, c.quick) << c.name;
    if (quick.at == ESTNONE) {  // declined: nothing changed
      expectsame(quick.after, before.after, std::string("declined, ") + c.name);
      continue;
    }
    Begun general = begun(c, strpriv::nstbegingeneral);
    EXPECT_EQ(quick.at, general.at) << c.name;
    EXPECT_EQ(quick.num, general.num) << c.name;
    expectsame(quick.after, general.after, c.name);
  }
}

}  // namespace
}  // namespace tavtest
