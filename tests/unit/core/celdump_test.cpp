// celdump_test.cpp - the dumps of the cell area: the line of each kind of
// value, and every word in use.
#include "core/cells.h"

#include <gtest/gtest.h>

#include <string>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;

// ---------------------------------------------------------------- dumps

TEST_F(CellArea, DumpLinesByTag) {
  struct Case {
    Value v;
    const char *line;
  } cases[] = {
      {EMPTY, "CLS=00h NMB=00000000 EMPTY\n"},
      {NIL, "CLS=01h NMB=00000000 NIL\n"},
      {UNKNOWN, "CLS=02h NMB=00000000 UNKNOWN\n"},
      {TRUE, "CLS=03h NMB=00000000 TRUE\n"},
      {mknum(-5), "CLS=04h NMB=-0000005 NUMBER       -5\n"},
      {mkval(LOC, 123), "CLS=05h NMB=00000123 LOC         123\n"},
      {mkval(LIST, 8), "CLS=08h NMB=00000008 LIST          8\n"},
      {mkval(9, 1), "CLS=09h NMB=00000001 \n"},
      {EOL, "CLS=0fh NMB=00000000 \n"},
  };
  for (const Case &c : cases) {
    celdmp(c.v);
    EXPECT_EQ(reports(), c.line);
  }
  Value s = sym("abc");
  celdmp(s);
  string d = reports();
  EXPECT_EQ(d.substr(0, 27), "CLS=06h NMB=00000001 SYMBOL");
  EXPECT_EQ(d.substr(27, 6), "   1.(");
  EXPECT_EQ(d.substr(d.size() - 6), "\"abc\"\n");
}

TEST_F(CellArea, DumpOfTheWholeArea) {
  pairs(3);
  int16_t l = celcons(mknum(5), mknum(6));
  ASSERT_EQ(l, 2);
  celdmpa();
  EXPECT_EQ(reports(),
            "\n*** CELDMPA ***\n"
            "SIZE OF CPX AREA =     6\n"
            "*0000. CLS=01h NMB=00000000 NIL\n"
            "*0002. CLS=04h NMB=00000005 NUMBER        5\n"
            " 0003. CLS=04h NMB=00000006 NUMBER        6\n");
}

}  // namespace
