// strings_read_test.cpp - reading and comparing texts: search, order,
// equality, bytes at an index and in a buffer, undefined numbers.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "strings_fixture.h"

namespace {

using std::string;
using tavtest::report;
using tavtest::StringArea;

// ---------------------------------------------------------------- queries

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

}  // namespace
