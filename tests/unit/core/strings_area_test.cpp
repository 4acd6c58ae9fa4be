// strings_area_test.cpp - the string area itself: counted-text prefixes,
// numbering by the rover, compaction into the other half, the area's sizes.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "strings_fixture.h"

namespace {

using std::string;
using tavtest::report;
using tavtest::small;
using tavtest::StringArea;

const string NOSPACE = report("nstnew", "no space for new string");

// ---------------------------------------------------------------- prefixes

struct PrefixCase {
  int32_t len;
  const char *bytes;
};

const PrefixCase prefixes[] = {
    {0, "0"},     {9, "9"},       {10, ":"},      {31, "O"},      {32, "P1"},
    {100, "T3"},  {1000, "XO"},   {1024, "PP1"},  {20000, "PaC"}, {32767, "ooO"},
};

TEST_F(StringArea, PrefixTableBothWays) {
  // the other half is unused until the first compaction: room to write in
  const EstPos at = (EstPos)estsize();
  for (const PrefixCase &c : prefixes) {
    SCOPED_TRACE(c.len);
    const size_t k = strlen(c.bytes);
    uint8_t out[8] = {};
    ASSERT_EQ(estprefix(c.len, out), (int)k);
    EXPECT_EQ(string((const char *)out, k), c.bytes);
    EXPECT_EQ(estprefixlen(c.len), (int)k);

    EXPECT_EQ(estenc(at, c.len), at + k);
    EXPECT_EQ(string((const char *)estat(at), k), c.bytes);
    EstPos textpos = 0;
    EXPECT_EQ(estdec(at, &textpos), c.len);
    EXPECT_EQ(textpos, at + k);
    EXPECT_EQ(estreclen(at), (int32_t)k + c.len);
  }
}

TEST_F(StringArea, PrefixRoundTripAndDigitRanges) {
  const EstPos at = (EstPos)estsize();
  std::vector<int32_t> lens;
  for (int32_t l = 0; l <= 70000; l++) lens.push_back(l);
  for (int32_t l : {1 << 20, (1 << 25) - 1, 1 << 25, 1 << 30, INT32_MAX}) lens.push_back(l);
  for (int32_t l : lens) {
    EstPos end = estenc(at, l);
    const uint8_t *p = estat(at);
    int k = (int)(end - at);
    for (int i = 0; i + 1 < k; i++) ASSERT_TRUE(p[i] >= 0x50 && p[i] <= 0x6F) << l;
    ASSERT_TRUE(p[k - 1] >= 0x30 && p[k - 1] <= 0x4F) << l;
    EstPos textpos;
    ASSERT_EQ(estdec(at, &textpos), l);
    ASSERT_EQ(textpos, end);
  }
}

TEST_F(StringArea, EmptyAnd32ByteRecords) {
  int32_t e = nstempty();
  EXPECT_EQ(estreclen(nstrecpos(e)), 1);
  EXPECT_EQ(*estat(nstrecpos(e)), '0');
  EXPECT_EQ(nstlen(e), 0);

  int32_t t = make(string(32, 'x'));
  EstPos r = nstrecpos(t);
  EXPECT_EQ(string((const char *)estat(r), 2), "P1");
  EXPECT_EQ(estreclen(r), 34);
  EXPECT_EQ(text(t), string(32, 'x'));
}

// ---------------------------------------------------------------- numbering

TEST_F(StringArea, NumbersAreHandedOutNextFit) {
  EXPECT_EQ(nstsize(), 4000);
  EXPECT_EQ(nstfrees(), 3999);
  EXPECT_EQ(make("a"), 1);
  EXPECT_EQ(make("b"), 2);
  nstfree(1);
  EXPECT_EQ(make("c"), 3);  // the search goes on after the number handed out last
  EXPECT_EQ(nstfrees(), 3997);
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, WrapSkipsZeroAndOverflowGoesToZero) {
  restart(small(5, 1000));
  EXPECT_EQ(nstfrees(), 4);
  for (int32_t n = 1; n <= 4; n++) EXPECT_EQ(make(std::string("s").append(std::to_string(n))), n);
  nstfree(3);
  nstfree(1);
  EXPECT_EQ(make("w1"), 1);  // after 4 the search wraps to 1, never 0
  EXPECT_EQ(make("w3"), 3);
  EXPECT_EQ(nstfrees(), 0);
  EXPECT_EQ(reports(), "");

  // every number in use: the creation completes as number 0
  EXPECT_EQ(make("over"), 0);
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(text(0), "over");
  EXPECT_EQ(make("again"), 0);  // replaces what the previous overflow left
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(text(0), "again");
  EXPECT_EQ(nstfrees(), 0);  // number 0 is never counted
  for (int32_t n = 1; n <= 4; n++) EXPECT_NE(text(n), "<undefined>");
  nstfree(0);
  EXPECT_FALSE(nstused(0));
  EXPECT_EQ(nstfrees(), 0);

  nstfree(2);
  EXPECT_EQ(make("back"), 2);
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, ReleasingAnEmptyOrForeignNumberChangesNothing) {
  int32_t a = make("abc");
  nstfree(a);
  int32_t before = nstfrees();
  nstfree(a);
  nstfree(-1);
  nstfree(nstsize());
  nstfree(INT16_MAX);
  EXPECT_EQ(nstfrees(), before);
  EXPECT_EQ(estfrees(), estsize());
}

// ---------------------------------------------------------------- compaction

TEST_F(StringArea, RecordsAppendUntilTheChangePoint) {
  restart(small(100, 1000));  // C = 488
  int32_t a = make("aaaa");
  EXPECT_EQ(nstrecpos(a), 0u);
  nstfree(a);
  int32_t b = make("b");  // no compaction yet: the garbage stays in front
  EXPECT_EQ(nstrecpos(b), 5u);
  int32_t c = make(string(500, 'c'));  // record of 502 bytes, NEXT POINT 509
  EXPECT_EQ(nstrecpos(c), 7u);
  EXPECT_EQ(nstnext(), 509u);

  // NEXT POINT is past C: the next creation first moves the live records,
  // in number order, to the start of the other half
  int32_t d = make("dd");
  EXPECT_EQ(nstrecpos(b), 1000u);
  EXPECT_EQ(nstrecpos(c), 1002u);
  EXPECT_EQ(nstrecpos(d), 1504u);
  EXPECT_EQ(nstnext(), 1507u);
  EXPECT_EQ(text(b), "b");
  EXPECT_EQ(text(c), string(500, 'c'));
  EXPECT_EQ(text(d), "dd");
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, CompactionOrdersByNumberAndSwapsHalves) {
  restart(small(4, 1000));
  int32_t x = make("x"), y = make("yy"), z = make("zzz");
  nstfree(x);
  EXPECT_EQ(make("w"), 1);  // the wrap gives 1 again, placed after 3
  EXPECT_GT(nstrecpos(1), nstrecpos(z));
  estchg();
  EXPECT_EQ(nstrecpos(1), 1000u);
  EXPECT_EQ(nstrecpos(y), 1002u);
  EXPECT_EQ(nstrecpos(z), 1005u);
  EXPECT_EQ(nstnext(), 1009u);
  estchg();
  EXPECT_EQ(nstrecpos(1), 0u);
  EXPECT_EQ(nstrecpos(y), 2u);
  EXPECT_EQ(nstrecpos(z), 5u);
  EXPECT_EQ(nstnext(), 9u);
  EXPECT_EQ(text(1), "w");
  EXPECT_EQ(text(y), "yy");
  EXPECT_EQ(text(z), "zzz");
}

TEST_F(StringArea, FreeBytesAfterCompaction) {
  EXPECT_EQ(estsize(), 20000);
  EXPECT_EQ(estfrees(), 20000);
  int32_t a = make("abc");
  int32_t b = make(string(40, 'b'));
  EXPECT_EQ(estfrees(), 20000 - 4 - 42);
  nstfree(a);
  EXPECT_EQ(estfrees(), 20000 - 42);
  nstfree(b);
  EXPECT_EQ(estfrees(), 20000);
}

TEST_F(StringArea, RecordLongerThanAHalfFails) {
  restart(small(100, 1000));
  int32_t keep = make("keep");
  // 1000 bytes need a record of 1002: never inside a half of 1000
  EXPECT_EQ(make(string(1000, 'q')), 0);
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(text(keep), "keep");
  nstfree(0);
  EXPECT_EQ(estfrees(), 1000 - 5);

  // with the area empty, a record of exactly one half fits
  nstfree(keep);
  int32_t full = make(string(998, 'f'));
  EXPECT_NE(full, 0);
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(text(full), string(998, 'f'));
  EXPECT_EQ(estfrees(), 0);
  // and nothing more fits beside it
  EXPECT_EQ(make("x"), 0);
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(text(full), string(998, 'f'));
}

TEST_F(StringArea, LiveRecordsBeyondTheChangePoint) {
  restart(small(100, 1000));  // C = 488
  int32_t s[3];
  for (int i = 0; i < 3; i++) s[i] = make(string(300, (char)('a' + i)));  // 906 bytes live
  EXPECT_EQ(make(string(100, 'x')), 0);  // 102 more do not fit
  EXPECT_EQ(reports(), NOSPACE);
  nstfree(0);
  int32_t t = make(string(50, 'y'));  // 52 more do
  EXPECT_NE(t, 0);
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(make(string(50, 'z')), 0);  // 1010 would not
  EXPECT_EQ(reports(), NOSPACE);
  nstfree(0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(text(s[i]), string(300, (char)('a' + i)));
  EXPECT_EQ(text(t), string(50, 'y'));
  EXPECT_EQ(estfrees(), 1000 - 906 - 52);
}

}  // namespace

namespace tavtest {

// A seeded workload of creations, copies, joins, parts and releases on a
// small area, checked against a model of the live texts and of the rover:
// after each step every live number reads back its text, and every `every`
// steps the free bytes are E less the live records. The first thousand
// steps make short texts, so that the numbers run out; later ones long
// texts too, so that records fail to fit.
void StringArea::workload(uint32_t seed, int every) {
  const int32_t N = 40, E = 1000;
  restart(small(N, E));
  std::mt19937 rng(seed);
  std::map<int32_t, string> live;
  int32_t rover = 0;
  auto recsize = [](const string &s) {
    return estprefixlen((int32_t)s.size()) + (int32_t)s.size();
  };
  auto livebytes = [&] {
    int32_t sum = 0;
    for (auto &kv : live) sum += recsize(kv.second);
    return sum;
  };
  auto pick = [&]() -> int32_t {
    auto it = live.begin();
    std::advance(it, (long)(rng() % live.size()));
    return it->first;
  };
  auto randtext = [&](size_t n) {
    string s(n, 0);
    for (auto &c : s) c = (char)(rng() % 256);
    return s;
  };
  int created = 0, overflowed = 0, norooms = 0, compactions = 0;
  for (int step = 0; step < 4000; step++) {
    SCOPED_TRACE("step " + std::to_string(step));
    unsigned op = rng() % 10;
    if (op < 4 && !live.empty()) {
      int32_t n = pick();
      nstfree(n);
      live.erase(n);
      continue;
    }
    EstPos before = nstnext();
    string want;
    int32_t s = 0;
    if (op < 7 || live.empty()) {
      size_t len = step < 1000 ? rng() % 16 : (rng() % 8 == 0 ? 150 + rng() % 300 : rng() % 60);
      want = randtext(len);
      s = make(want);
    } else {
      int32_t a = pick(), b = pick();
      if (op == 7) {
        want = live[a];
        s = nstdup(a);
      } else if (op == 8) {
        want = live[a] + live[b];
        s = nstcat(a, b);
      } else {
        int32_t len = (int32_t)live[a].size();
        int32_t start = (int32_t)(rng() % (uint32_t)(len + 4)) - 2;
        int32_t count = (int32_t)(rng() % (uint32_t)(len + 4)) - 2;
        int32_t from = start < 0 ? 0 : (start > len ? len : start);
        int32_t rest = len - from;
        want = live[a].substr((size_t)from, (size_t)(count < 0 || count > rest ? rest : count));
        s = nstmid(a, start, count);
      }
    }
    EstPos after = nstnext();
    if ((before < (EstPos)E) != (after < (EstPos)E) || after < before) compactions++;

    // the number the rover must find, and whether the record fits
    int32_t expect = 0;
    for (int32_t i = 1, n = rover; i < N; i++) {
      n = (int32_t)(n + 1 >= N ? 1 : n + 1);
      if (!live.count(n)) {
        expect = n;
        break;
      }
    }
    if (expect) rover = expect;
    bool fits = livebytes() + recsize(want) <= E;
    string r = reports();
    if (expect && fits) {
      ASSERT_EQ(s, expect);
      ASSERT_EQ(r, "");
      live[s] = want;
      created++;
    } else {
      ASSERT_EQ(s, 0);
      ASSERT_EQ(r, NOSPACE);
      if (fits) {
        ASSERT_EQ(text(0), want);  // the creation completed as number 0
      }
      if (expect) norooms++;
      else overflowed++;
      nstfree(0);
    }
    for (auto &kv : live) {
      ASSERT_EQ(text(kv.first), kv.second) << "number " << kv.first;
    }
    ASSERT_EQ(nstfrees(), N - 1 - (int32_t)live.size());
    if (step % every == 0) {
      ASSERT_EQ(estfrees(), E - livebytes());
    }
  }
  EXPECT_EQ(estfrees(), E - livebytes());
  // the workload reached both failures and compacted on its own
  EXPECT_GT(created, 1000);
  EXPECT_GT(overflowed, 0);
  EXPECT_GT(norooms, 0);
  EXPECT_GT(compactions, 20);
}

}  // namespace tavtest

namespace {

TEST_F(StringArea, SeededWorkloadFreeBytesEveryStep) { workload(12345, 1); }
TEST_F(StringArea, SeededWorkloadCompactingOnItsOwn) { workload(777, 13); }

// ---------------------------------------------------------------- creation of the area

TEST(StringAreaSizes, BlocksAboveTheLimitOrEmptyAreRefused) {
  struct Case {
    int32_t n, e, c;
    int want;
  } cases[] = {
      {16383, 32767, 32255, 0},  // the largest table and half of the original machine
      {16384, 32768, 32256, 0},  // beyond them
      {NSTMAXNUMS, ESTMAXBYTES, ESTMAXBYTES - 512, 0},
      {NSTMAXNUMS + 1, 1000, 488, -1}, {100, ESTMAXBYTES + 1, ESTMAXBYTES - 511, -1},
      {0, 1000, 488, -1},        {-1, 1000, 488, -1},
      {100, 0, -512, -1},        {100, -5, -517, -1},
      {1, 1, -511, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.e));
    EXPECT_EQ(nstini(c.n, c.e, c.c), c.want);
    nstend();
  }
}

}  // namespace
