// strings_out_test.cpp - writing texts: the printable form and the bytes as
// they are, the dump of one number and of the whole area.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "strings_fixture.h"

namespace {

using std::string;
using tavtest::small;
using tavtest::StringArea;

// ---------------------------------------------------------------- output

// what writer (nstout, or nstwrite whose result is not looked at here)
// puts on a stream for s
template <typename Writer>
string outform(int32_t s, Writer writer) {
  FILE *f = tmpfile();
  (void)writer(f, s);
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
    EXPECT_EQ(outform(s, nstwrite), c.text);
    nstfree(s);
  }
  EXPECT_EQ(outform(55, nstout), "<<NULL>>");
  EXPECT_EQ(outform(55, nstwrite), "<<NULL>>");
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

}  // namespace
