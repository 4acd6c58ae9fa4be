// strings_test.cpp - the string area: counted-text prefixes, numbering by the
// rover, compaction into the other half, the queries and the printable form.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using std::string;
using tavtest::report;

class StringArea : public tavtest::Storage {
 protected:
  void workload(uint32_t seed, int every);
};

const string NOSPACE = report("nstnew", "no space for new string");

// A small area: N numbers, E bytes a half, C = E - 512 as at start-up.
tavtest::Sizes small(int32_t n, int32_t e) {
  tavtest::Sizes s;
  s.nums = n;
  s.text = e;
  return s;
}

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

// Texts of every length up to a little past the short ones, made from bytes
// and copied: each holds its own bytes, whichever way its bytes were moved,
// and the record made before it keeps its own.
TEST_F(StringArea, MadeAndCopiedTextsOfEveryShortLengthHoldTheirBytes) {
  for (int len = 0; len <= 40; len++) {
    string bytes;
    for (int i = 0; i < len; i++) bytes += (char)('A' + (i * 7 + len) % 58);
    int32_t before = make("<" + bytes + ">");
    int32_t made = nstmakelen(bytes.data(), len);
    int32_t copy = nstdup(made);
    EXPECT_EQ(text(made), bytes) << "length " << len;
    EXPECT_EQ(text(copy), bytes) << "length " << len;
    EXPECT_EQ(text(before), "<" + bytes + ">") << "length " << len;
    nstfree(before);
    nstfree(made);
    nstfree(copy);
  }
  EXPECT_EQ(reports(), "");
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

TEST_F(StringArea, SeededWorkloadFreeBytesEveryStep) { workload(12345, 1); }
TEST_F(StringArea, SeededWorkloadCompactingOnItsOwn) { workload(777, 13); }

// ---------------------------------------------------------------- queries

TEST_F(StringArea, MidTakesAPartInsideTheText) {
  struct Case {
    int32_t start, count;
    const char *want;
  } cases[] = {
      {2, 3, "cde"},  {2, -1, "cdef"}, {9, 2, ""},     {6, 1, ""},     {5, 1, "f"},
      {0, 0, ""},     {0, 100, "abcdef"}, {0, -5, "abcdef"},
      // a negative start counts from the first byte
      {-2, 3, "abc"}, {-100, -1, "abcdef"}, {INT32_MIN, 2, "ab"}, {INT32_MAX, 2, ""},
  };
  int32_t s = make("abcdef");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    int32_t m = nstmid(s, c.start, c.count);
    EXPECT_NE(m, 0);
    EXPECT_EQ(text(m), c.want);
    nstfree(m);
  }
  EXPECT_EQ(text(s), "abcdef");
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, FindFromAStart) {
  struct Case {
    const char *b;
    int32_t start, want;
  } cases[] = {
      {"bc", 0, 1},  {"bc", 2, 4},  {"bc", 5, -1}, {"bc", -3, 1},
      {"", 3, 3},    {"", 6, 6},    {"", 7, -1},   {"", -1, 0},
      {"abcabc", 0, 0}, {"abcabcx", 0, -1}, {"c", 5, 5}, {"ca", 0, 2},
      {"bc", INT32_MIN, 1}, {"bc", INT32_MAX, -1},
  };
  int32_t a = make("abcabc");
  for (const Case &c : cases) {
    SCOPED_TRACE(string(c.b) + " from " + std::to_string(c.start));
    int32_t b = make(c.b);
    EXPECT_EQ(nstfind(a, b, c.start), c.want);
    nstfree(b);
  }
}

TEST_F(StringArea, CompareAsUnsignedBytesThenLength) {
  struct Case {
    string a, b;
    int want;
  } cases[] = {
      {"ab", "abc", -1},
      {"b", "abc", 1},
      {"\x81", "a", 1},
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "a", -1},
      {string("a\0b", 3), string("a\0c", 3), -1},
      {string("a\0", 2), "a", 1},
      {"\xff", "\x7f", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    int32_t a = make(c.a), b = make(c.b);
    EXPECT_EQ(nstcmp(a, b), c.want);
    EXPECT_EQ(nstcmp(b, a), -c.want);
    EXPECT_EQ(nsteq(a, b), c.want == 0 ? 1 : 0);
    nstfree(a);
    nstfree(b);
  }
}

TEST_F(StringArea, EqualToACText) {
  int32_t a = make("ab");
  int32_t z = make(string("ab\0", 3));
  EXPECT_EQ(nsteqc(a, "ab"), 1);
  EXPECT_EQ(nsteqc(a, "abc"), 0);
  EXPECT_EQ(nsteqc(a, "a"), 0);
  EXPECT_EQ(nsteqc(a, ""), 0);
  EXPECT_EQ(nsteqc(z, "ab"), 0);  // the length counts, not a terminator
  EXPECT_EQ(nsteqc(nstempty(), ""), 1);
}

TEST_F(StringArea, ByteAtAnIndex) {
  int32_t s = make("abc\xff");
  struct Case {
    int32_t i;
    int32_t want;
  } cases[] = {{0, 97}, {2, 99}, {3, 255}, {4, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const Case &c : cases) EXPECT_EQ(nstchr(s, c.i), c.want) << c.i;
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, CopyIntoABufferWithItsSize) {
  int32_t s = make("abcdef");
  struct Case {
    int32_t size;
    int32_t want;
    const char *text;
  } cases[] = {{4, 3, "abc"}, {1, 0, ""}, {6, 5, "abcde"}, {7, 6, "abcdef"}, {100, 6, "abcdef"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    char buf[128];
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(nstgcs(s, buf, c.size), c.want);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.want + 1], 'Z');  // nothing written after the NUL
  }
  // no room even for the NUL: the buffer is not touched
  char buf[4] = {'Z', 'Z', 'Z', 'Z'};
  nstgcs(s, buf + 1, 0);
  nstgcs(s, buf + 1, -3);
  EXPECT_EQ(string(buf, 4), "ZZZZ");
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, UndefinedNumbersAreReported) {
  int32_t gone = make("gone");
  nstfree(gone);
  const string undefined = "undefined";
  for (int32_t s : {gone, (int32_t)0, (int32_t)-1, nstsize(), (int32_t)INT32_MAX}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(nstlen(s), 0);
    EXPECT_EQ(reports(), report("nstlen", undefined));
    EXPECT_EQ(nstptr(s), nullptr);
    EXPECT_EQ(reports(), report("nstptr", undefined));
    EXPECT_EQ(nstchr(s, 0), 0);
    EXPECT_EQ(reports(), report("nstchr", undefined));
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_EQ(nstgcs(s, buf, 4), -1);
    EXPECT_EQ(string(buf, 4), "ZZZZ");
    EXPECT_EQ(reports(), report("nstgcs", undefined));
  }
}

TEST_F(StringArea, UndefinedReportInJapanese) {
  Errmid = 0;
  nstlen(77);
  string sjis = msgsjis("文字列未定義");
  EXPECT_EQ(sjis, "\x95\xB6\x8E\x9A\x97\xF1\x96\xA2\x92\xE8\x8B\x60");
  EXPECT_EQ(reports(), report("nstlen", sjis));
}

// ---------------------------------------------------------------- escapes

TEST_F(StringArea, EscapesOfThePiece) {
  struct Case {
    string piece, want;
  } cases[] = {
      {"a&41&&&x", "aA&x"},
      {"&4g", "4g"},
      {"&\"", "\""},
      {"&4a&4A", "JJ"},
      {"&&", "&"},
      {"&0A", "\n"},
      {"&00x", string("\0x", 2)},
      {"&ff&FF", "\xff\xff"},
      {"&g1", "g1"},
      {"&(b", "(b"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.piece);
    int32_t s = nstesc(c.piece.data(), (int32_t)c.piece.size());
    EXPECT_EQ(text(s), c.want);
    nstfree(s);
  }
}

TEST_F(StringArea, EscapesReadNothingPastThePiece) {
  // the bytes after the piece would complete an escape: they are not read
  struct Case {
    const char *buffer;
    int32_t n;
    const char *want;
  } cases[] = {
      {"ab&Z", 3, "ab&"},  // a lone & closing the piece stands for itself
      {"&4" "1", 2, "4"},
      {"x&" "41", 2, "x&"},
      {"&&" "&", 2, "&"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.buffer);
    int32_t s = nstesc(c.buffer, c.n);
    EXPECT_EQ(text(s), c.want);
    nstfree(s);
  }
}

// ---------------------------------------------------------------- output

string outform(int32_t s, void (*writer)(FILE *, int32_t)) {
  FILE *f = tmpfile();
  writer(f, s);
  string r = tavtest::filebytes(f);
  fclose(f);
  return r;
}

TEST_F(StringArea, PrintableForm) {
  struct Case {
    string text, printed;
  } cases[] = {
      {"a b~", "a b~"},
      {"\t", "&09"},
      {"\n", "&0A"},
      {string("\0", 1), "&00"},
      {"\x7f\x80\xa0\xfd\xff", "&7F&80&A0&FD&FF"},
      {"&", "&"},
      {"\x82\xa0", "\x82\xa0"},          // a double-byte character as it is
      {"\x9f\x40x", "\x9f\x40x"},
      {"\xe0\x0a", "\xe0\x0a"},          // the byte after a lead byte goes with it
      {"\xfc\xfc\xfc\xfc", "\xfc\xfc\xfc\xfc"},
      {"a\x82", "a&82"},                 // a lead byte closing the text
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.printed);
    int32_t s = make(c.text);
    EXPECT_EQ(outform(s, nstout), c.printed);
    EXPECT_EQ(outform(s, nstraw), c.text);
    nstfree(s);
  }
  EXPECT_EQ(outform(55, nstout), "<<NULL>>");
  EXPECT_EQ(outform(55, nstraw), "<<NULL>>");
}

// ---------------------------------------------------------------- lines

FILE *streamof(const string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

TEST_F(StringArea, LinesFromAStream) {
  struct Case {
    string input;
    std::vector<string> lines;  // then the empty text at the end
  } cases[] = {
      {"", {}},
      {"ab\n", {"ab\n"}},
      {"ab\ncd", {"ab\n", "cd"}},
      {string("a\0b\n", 4), {string("a\0b\n", 4)}},
      {"\r\n\n", {"\r\n", "\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    FILE *f = streamof(c.input);
    for (const string &line : c.lines) {
      int32_t s = nstgets(f);
      EXPECT_NE(s, 0);
      EXPECT_EQ(text(s), line);
      nstfree(s);
    }
    int32_t end = nstgets(f);
    EXPECT_NE(end, 0);
    EXPECT_EQ(nstlen(end), 0);
    nstfree(end);
    fclose(f);
  }
  EXPECT_EQ(reports(), "");
}

TEST_F(StringArea, LineLongerThanAHalfStaysInside) {
  restart(small(100, 1000));
  string line(1500, 'l');
  line += "\n";
  FILE *f = streamof(line);
  string got;
  for (int i = 0; i < 4 && got.size() < line.size(); i++) {
    int32_t s = nstgets(f);
    ASSERT_NE(s, 0);
    EXPECT_GT(nstlen(s), 0);
    EXPECT_LE(estreclen(nstrecpos(s)), 1000);
    got += text(s);
    nstfree(s);
  }
  EXPECT_EQ(got, line);  // nothing of the line is lost
  fclose(f);
}

// ---------------------------------------------------------------- dumps

TEST_F(StringArea, DumpLineOfOneString) {
  for (int i = 1; i < 12; i++) make("s");
  int32_t s = make("abc");
  ASSERT_EQ(s, 12);
  reports();
  nstdmp(s);
  string line = reports();
  int num = 0;
  unsigned long rec = 0, txt = 0;
  long size = 0, len = 0;
  int used = 0;
  ASSERT_EQ(sscanf(line.c_str(), "%4d.(%8lX/%8lX,%ld/%ld)%n", &num, &rec, &txt, &size, &len, &used),
            5)
      << line;
  EXPECT_EQ(line.substr(0, 5), "  12.");
  EXPECT_EQ(line[14], '/');
  EXPECT_EQ(txt, rec + 1);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(line.substr((size_t)used), "\"abc\"\n");
}

TEST_F(StringArea, DumpOfTheWholeArea) {
  restart(small(50, 1000));
  make("x");
  int32_t gone = make("y");
  make("a\tb");
  nstfree(gone);
  reports();
  nstdmpa();
  string d = reports();
  const string head =
      "\n*** NSTDMPA ***\n"
      "SIZE OF NST POINTER AREA =    50\n"
      "SIZE OF NST STRING AREA  =  1000\n"
      "OFFSET OF S. AREA CHANGE =   488\n";
  ASSERT_EQ(d.substr(0, head.size()), head);
  std::vector<string> lines;
  for (size_t at = head.size(), nl; (nl = d.find('\n', at)) != string::npos; at = nl + 1)
    lines.push_back(d.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].substr(0, 15), "NEXT POINT   = ");
  EXPECT_EQ(lines[1].substr(0, 15), "CHANGE POINT = ");
  unsigned long h1, t1, h2, t2;
  ASSERT_EQ(sscanf(lines[2].c_str(), "AREA1 HEAD = %8lX  AREA1 TAIL = %8lX", &h1, &t1), 2);
  ASSERT_EQ(sscanf(lines[3].c_str(), "AREA2 HEAD = %8lX  AREA2 TAIL = %8lX", &h2, &t2), 2);
  EXPECT_EQ(t1 - h1, 999u);
  EXPECT_EQ(t2 - h2, 999u);
  // the strings in use, ascending
  EXPECT_EQ(lines[4].substr(0, 5), "   1.");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 3), "\"x\"");
  EXPECT_EQ(lines[5].substr(0, 5), "   3.");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 7), "\"a&09b\"");
}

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
