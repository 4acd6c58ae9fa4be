// files_test.cpp - the open-file table: the standard handles and their access,
// entering and closing streams, and the failures that hand back the screen.
#include "core/files.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace {

using std::string;
using tavtest::report;

class FileTable : public tavtest::Storage {
 protected:
  static FILE *stdstream(int h) { return Lftstd.stream[h]; }
};

const string WRONG = "wrong file appointment";

TEST_F(FileTable, StandardHandlesByAccess) {
  struct Case {
    int16_t handle, access;
    int yields;     // handle whose stream comes back
    bool reported;
  } cases[] = {
      {0, 1, 0, false}, {0, 2, 1, true},  {1, 2, 1, false}, {1, 1, 1, true},
      {2, 2, 2, false}, {2, 1, 1, true},  {3, 1, 3, false}, {3, 2, 3, false},
      {3, 3, 3, false}, {4, 2, 4, false}, {4, 1, 1, true},  {5, 1, 1, true},
      {5, LFTANY, 1, true}, {19, 2, 1, true}, {20, 2, 1, true}, {-1, 2, 1, true},
      {INT16_MAX, 1, 1, true}, {0, LFTANY, 0, false}, {4, LFTANY, 4, false},
      {2, 0, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.handle) + " access " + std::to_string(c.access));
    EXPECT_EQ(lftget(c.handle, c.access), stdstream(c.yields));
    EXPECT_EQ(reports(), c.reported ? report("lftget", WRONG) : "");
  }
}

TEST_F(FileTable, StartUpAccessBits) {
  const int16_t access[5] = {1, 2, 2, 3, 2};
  for (int16_t h = 0; h < 5; h++) {
    EXPECT_EQ(lftslot(h)->stream, stdstream(h));
    EXPECT_EQ(lftslot(h)->access, access[h]);
  }
  for (int16_t h = 5; h < LFTMAX; h++) EXPECT_EQ(lftslot(h)->stream, nullptr) << h;
}

TEST_F(FileTable, EnteringAndReusingHandles) {
  FILE *a = tmpfile();
  EXPECT_EQ(lftput(a, 1), 5);
  EXPECT_EQ(lftget(5, 1), a);
  lftcut(4);  // closes the printer stream; its slot comes first now
  FILE *b = tmpfile();
  EXPECT_EQ(lftput(b, 2), 4);
  EXPECT_EQ(lftget(4, 2), b);
  EXPECT_EQ(lftget(4, 1), stdstream(1));  // the new access, not the printer's
  EXPECT_EQ(reports(), report("lftget", WRONG));
  FILE *c = tmpfile();
  EXPECT_EQ(lftput(c, 3), 6);
  EXPECT_EQ(reports(), "");
}

TEST_F(FileTable, TooManyFiles) {
  for (int16_t h = 5; h < LFTMAX; h++) EXPECT_EQ(lftput(tmpfile(), 3), h);
  EXPECT_EQ(reports(), "");
  FILE *extra = tmpfile();
  EXPECT_EQ(lftput(extra, 3), 1);
  EXPECT_EQ(reports(), report("lftput", "too many files"));
  fclose(extra);
  lftcut(12);
  FILE *again = tmpfile();
  EXPECT_EQ(lftput(again, 3), 12);
}

TEST_F(FileTable, ClosingHandles) {
  for (int16_t h : {0, 1, 20, -1}) {
    lftcut(h);
    EXPECT_EQ(reports(), report("lftcut", WRONG)) << h;
  }
  // 0 and 1 were not closed: both streams still work
  EXPECT_EQ(lftget(0, 1), stdstream(0));
  EXPECT_NE(fputc('x', lftget(1, 2)), EOF);
  EXPECT_EQ(fflush(stdstream(1)), 0);

  lftcut(2);  // standard error can be closed
  EXPECT_EQ(reports(), "");
  EXPECT_EQ(lftslot(2)->stream, nullptr);
  EXPECT_EQ(lftget(2, 2), stdstream(1));
  EXPECT_EQ(reports(), report("lftget", WRONG));
  lftcut(2);  // closing a free slot leaves it free, quietly
  lftcut(7);
  EXPECT_EQ(reports(), "");
  FILE *f = tmpfile();
  EXPECT_EQ(lftput(f, 2), 2);  // the search starts at 2
}

TEST_F(FileTable, AccessZeroOnlyForAnyAccess) {
  FILE *f = tmpfile();
  int16_t h = lftput(f, 0);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(lftget(h, 1), stdstream(1));
  EXPECT_EQ(reports(), report("lftget", WRONG));
  EXPECT_EQ(lftget(h, 2), stdstream(1));
  EXPECT_EQ(reports(), report("lftget", WRONG));
  EXPECT_EQ(lftget(h, 3), stdstream(1));
  EXPECT_EQ(reports(), report("lftget", WRONG));
  EXPECT_EQ(lftget(h, LFTANY), f);
  EXPECT_EQ(reports(), "");
}

}  // namespace
