// records_test.cpp - counted-text record files: entries written over the end
// mark or in place, lengths and texts read back by position, and records
// read into the string area under a number the caller owns.
#include "core/records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "scratch.h"

namespace {

using std::string;
using tavtest::report;

class RecordFile : public tavtest::Storage {
 protected:
  void TearDown() override {
    for (FILE *f : files) fclose(f);
    Storage::TearDown();
  }
  // a temporary file opened "w+b", holding the given bytes
  FILE *file(const string &bytes) {
    string path = tavtest::tempfile("tav-records-");
    EXPECT_FALSE(path.empty());
    FILE *f = fopen(path.c_str(), "w+b");
    unlink(path.c_str());
    EXPECT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
    files.push_back(f);
    return f;
  }
  void halves(int16_t e) {
    tavtest::Sizes s;
    s.nums = 100;
    s.text = e;
    restart(s);
  }
  std::vector<FILE *> files;
};

const string END = "\x1a";
const string CANTLEN = report("estlenef", "can't read length");
const string WRONGLEN = report("estfef", "wrong length");
const string NOSPACE = report("nstnew", "no space for new string");

// the text of an entry read back into a fresh number
string readback(FILE *f, int32_t pos) {
  int16_t s = nstempty();
  if (nstfef(s, f, pos) != s) return "<failed>";
  string t((const char *)nstptr(s), (size_t)nstlen(s));
  nstfree(s);
  return t;
}

TEST_F(RecordFile, AppendingWritesOverTheEndMark) {
  FILE *f = file(END);
  int16_t abc = nstmake("abc");
  EXPECT_EQ(nsttef(abc, f, -1), 0);
  EXPECT_EQ(tavtest::filebytes(f), "3abc\r\n" + END);
  int16_t empty = nstempty();
  EXPECT_EQ(nsttef(empty, f, -1), 6);
  EXPECT_EQ(tavtest::filebytes(f), "3abc\r\n0\r\n" + END);
  EXPECT_EQ(esttef(nstrecpos(abc), f, -1), 9);
  EXPECT_EQ(tavtest::filebytes(f), "3abc\r\n0\r\n3abc\r\n" + END);
  EXPECT_EQ(readback(f, 0), "abc");
  EXPECT_EQ(readback(f, 6), "");
  EXPECT_EQ(readback(f, 9), "abc");
  EXPECT_EQ(reports(), "");
}

TEST_F(RecordFile, ShorterRewriteInPlace) {
  FILE *f = file("3abc\r\n1z\r\n" + END);
  int16_t x = nstmake("x");
  EXPECT_EQ(nsttef(x, f, 0), 0);
  // its own CR LF follows it; the old bytes after that stay, the end mark too
  EXPECT_EQ(tavtest::filebytes(f), "1x\r\n\r\n1z\r\n" + END);
  EXPECT_EQ(readback(f, 0), "x");
  EXPECT_EQ(readback(f, 6), "z");
  EXPECT_EQ(reports(), "");
}

TEST_F(RecordFile, LengthsOfEntries) {
  struct Case {
    int32_t len;
    const char *prefix;
  } cases[] = {{0, "0"}, {31, "O"}, {32, "P1"}, {100, "T3"}, {1000, "XO"}, {1024, "PP1"}};
  FILE *f = file(END);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    int16_t s = make(string((size_t)c.len, 'q'));
    int32_t pos = nsttef(s, f, -1);
    ASSERT_GE(pos, 0);
    string bytes = tavtest::filebytes(f);
    EXPECT_EQ(bytes.substr((size_t)pos, strlen(c.prefix)), c.prefix);
    EXPECT_EQ(estlenef(f, pos), c.len);
    EXPECT_EQ(readback(f, pos), string((size_t)c.len, 'q'));
    nstfree(s);
  }
  EXPECT_EQ(reports(), "");
}

TEST_F(RecordFile, EveryByteValueRoundTrips) {
  string t;
  for (int c = 0; c < 256; c++) t.push_back((char)c);
  t += "\r\n\x1a\r\n";
  FILE *f = file(END);
  int16_t s = make(t);
  int32_t pos = nsttef(s, f, -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(readback(f, pos), t);
  string bytes = tavtest::filebytes(f);
  EXPECT_EQ(bytes.size(), 2 + t.size() + 3);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\n" + END);
}

TEST_F(RecordFile, ReadingAtTheEndOfTheFile) {
  FILE *f = file("3abc\r\n" + END);
  int16_t s = nstmake("mine");
  EstPos next = nstnext();
  EXPECT_EQ(nstfef(s, f, 7), -1);
  EXPECT_EQ(reports(), CANTLEN + WRONGLEN);
  EXPECT_EQ(text(s), "mine");
  EXPECT_EQ(nstnext(), next);
  EXPECT_EQ(estlenef(f, 7), -1);
  EXPECT_EQ(reports(), CANTLEN);
  EXPECT_EQ(estfef((EstPos)estsize(), f, 7), ESTNONE);
  EXPECT_EQ(reports(), CANTLEN + WRONGLEN);
  // a prefix cut off by the end of the file
  FILE *g = file("P");
  EXPECT_EQ(estlenef(g, 0), -1);
  EXPECT_EQ(reports(), CANTLEN);
}

TEST_F(RecordFile, SeekFailures) {
  FILE *empty = file("");
  int16_t s = nstmake("abc");
  // no end mark to stand on
  EXPECT_EQ(nsttef(s, empty, -1), -1);
  EXPECT_EQ(reports(), report("esttef", "can't seek to end"));
  EXPECT_EQ(tavtest::filebytes(empty), "");
  FILE *f = file(END);
  EXPECT_EQ(nsttef(s, f, -5), -1);
  EXPECT_EQ(reports(), report("esttef", "can't seek"));
  EXPECT_EQ(estlenef(f, -3), -1);
  EXPECT_EQ(reports(), report("estlenef", "can't seek"));
  EXPECT_EQ(nstfef(s, f, -3), -1);
  EXPECT_EQ(reports(), report("estlenef", "can't seek") + WRONGLEN);
  EXPECT_EQ(text(s), "abc");
  EXPECT_EQ(tavtest::filebytes(f), END);
}

TEST_F(RecordFile, ReadIntoAnExistingNumber) {
  FILE *f = file("3abc\r\n5hello\r\n" + END);
  int16_t s = nstempty();
  int16_t frees = nstfrees();
  EstPos next = nstnext();
  EXPECT_EQ(nstfef(s, f, 6), s);
  EXPECT_EQ(text(s), "hello");
  EXPECT_EQ(nstfrees(), frees);  // no new number
  EXPECT_EQ(nstrecpos(s), next);
  EXPECT_EQ(nstnext(), next + 6);
  EXPECT_EQ(nstfef(s, f, 0), s);  // the old text becomes garbage
  EXPECT_EQ(text(s), "abc");
  EXPECT_EQ(nstnext(), next + 10);
  EXPECT_EQ(estfrees(), estsize() - 4);
  EXPECT_EQ(reports(), "");
}

TEST_F(RecordFile, CopyIntoTheTextStore) {
  FILE *f = file("3abc\r\n" + END);
  const EstPos at = (EstPos)estsize();  // the half not in use
  EXPECT_EQ(estfef(at, f, 0), at + 4);
  EXPECT_EQ(string((const char *)estat(at), 4), "3abc");
}

TEST_F(RecordFile, TextCutByTheEndOfTheFile) {
  FILE *f = file("5ab");
  int16_t s = nstempty();
  EXPECT_EQ(nstfef(s, f, 0), s);
  EXPECT_EQ(text(s), string("ab\0\0\0", 5));
  EXPECT_EQ(reports(), "");
}

TEST_F(RecordFile, UndefinedNumberWritesNothing) {
  FILE *f = file(END);
  EXPECT_EQ(nsttef(55, f, -1), -1);
  EXPECT_NE(reports(), "");
  EXPECT_EQ(tavtest::filebytes(f), END);
}

TEST_F(RecordFile, RecordMustStayInsideItsHalf) {
  halves(1000);
  FILE *f = file(END);
  string big(800, 'b'), mid(500, 'm');
  int16_t t = make(big);
  int32_t bigpos = nsttef(t, f, -1);
  nstfree(t);
  t = make(mid);
  int32_t midpos = nsttef(t, f, -1);
  nstfree(t);
  ASSERT_EQ(bigpos, 0);
  ASSERT_EQ(midpos, 804);  // prefix, 800 bytes, CR LF
  int16_t keep = make(string(300, 'k'));
  int16_t s = nstempty();
  estchg();  // only keep and s are live: 303 bytes

  // 303 live and 802 more never fit in 1000
  EXPECT_EQ(nstfef(s, f, bigpos), -1);
  EXPECT_EQ(reports(), NOSPACE);
  EXPECT_EQ(text(s), "");
  // garbage in front: compacting first makes room for 502 more
  t = make(string(600, 'g'));
  nstfree(t);
  EXPECT_EQ(nstfef(s, f, midpos), s);
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(text(s), mid);
  EXPECT_EQ(text(keep), string(300, 'k'));
  EXPECT_EQ(estfrees(), 1000 - 302 - 502);
}

TEST_F(RecordFile, HugeLengthInTheFileFailsTheRead) {
  // "oooooo1" is the prefix of 2^31 - 1: far beyond any half. The read must
  // fail without writing; it runs in a child process so that a write past
  // the area cannot take the other tests with it.
  FILE *f = file("oooooo1abc\r\n" + END);
  ASSERT_EQ(estlenef(f, 0), INT32_MAX);
  int16_t s = nstmake("mine");
  EstPos next = nstnext();
  reports();
  EXPECT_EXIT(
      {
        int16_t r = nstfef(s, f, 0);
        bool same = text(s) == "mine" && nstnext() == next;
        bool told = !reports().empty();
        exit(r == -1 && same && told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
