// strings_make_test.cpp - making texts: from bytes and as copies, parts of a
// text, pieces with escapes and lines read from a stream.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "strings_fixture.h"

namespace {

using std::string;
using tavtest::small;
using tavtest::StringArea;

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

// ---------------------------------------------------------------- parts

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

}  // namespace
