// reals_test.cpp - reals as the cell area holds them: whole numbers or texts,
// values read back as reals, and the conversions against the C library's.
#include "core/reals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cells_fixture.h"

namespace {

using std::string;
using tavtest::CellArea;

// ---------------------------------------------------------------- reals

TEST_F(CellArea, RealsBecomeNumbersOrTexts) {
  struct Case {
    double x;
    const char *text;  // nullptr: a NUMBER
    int32_t n;
  } cases[] = {
      {2.0, nullptr, 2},
      {-7.9, "-7.9", 0},
      {3.0e9, "3000000000", 0},
      {129999999.0, nullptr, 129999999},
      {-129999999.0, nullptr, -129999999},
      {130000000.0, "130000000", 0},
      {-130000000.0, "-130000000", 0},
      {129999999.5, "129999999.5", 0},
      {0.5, "0.5", 0},
      {1.0 / 3.0, "0.3333333333", 0},
      {1e20, "1E+20", 0},
      {1e-5, "1E-05", 0},
      {-0.0, nullptr, 0},
      {0.0, nullptr, 0},
      {HUGE_VAL, "INF", 0},
      {-HUGE_VAL, "-INF", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    Value v = celfromreal(c.x);
    if (c.text) {
      EXPECT_EQ(valtag(v), STRING);
      EXPECT_EQ(text(val16(v)), c.text);
    } else {
      EXPECT_EQ(v, mknum(c.n));
    }
    celfree(&v);
  }
}

TEST_F(CellArea, ValuesReadAsReals) {
  struct Case {
    string text;
    double want;
  } cases[] = {
      {"1.5E3", 1500},   {"  42", 42},     {"\t\n -3.25", -3.25}, {"abc", 0},
      {"0x1A", 0},       {"0X10", 0},      {"12abc", 12},         {".5", 0.5},
      {"5.", 5},         {"-", 0},         {"", 0},               {"1e", 1},
      {"2E+2", 200},     {"1.5e-1x", 0.15}, {"+7", 7},            {".", 0},
      {string("12\0 34", 6), 12},
      {string(254, ' ') + "78", 7},  // only the first 255 bytes are read
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Value s = str(c.text), y = sym(c.text);
    EXPECT_DOUBLE_EQ(celtoreal(s), c.want);
    EXPECT_DOUBLE_EQ(celtoreal(y), c.want);
    celfree(&s);
    celfree(&y);
  }
  EXPECT_EQ(celtoreal(mknum(-5)), -5.0);
  EXPECT_EQ(celtoreal(mkval(LOC, 7)), 7.0);
  EXPECT_EQ(celtoreal(TRUE), 0.0);
  EXPECT_EQ(celtoreal(NIL), 0.0);
  Value l = list({mknum(4)});
  EXPECT_EQ(celtoreal(l), 0.0);
  EXPECT_EQ(reports(), "");
}

// The conversions under reals must give what "%.10G" and strtod give, to
// the last digit and bit, where those are hardest: rounding at the tenth
// digit, the edges of the range, subnormals, NaN and the infinities, and
// texts that overflow or underflow (those the fast reading leaves to strtod).
TEST(RealConversions, TrickyValuesAsTheCLibrary) {
  const double reals[] = {
      9999999999.5,   99999999995.0,   0.99999999995, 1.00000000005,  0.00001234567891,
      123456789.05,   5e-324,          -5e-324,       2.2250738585072014e-308,
      1.7976931348623157e308, -1.7976931348623157e308, 1e-5, 1e-4, 1e10, 1e9,
      123456.78905,   -0.0,            std::nan(""),  -std::nan(""),  HUGE_VAL,
      0.1 + 0.2,      1.0 / 3.0,       2.0 / 3.0,     3.141592653589793, 1e21,
  };
  for (double x : reals) {
    char fast[64], slow[64];
    celrealtext(x, fast, sizeof fast);
    std::snprintf(slow, sizeof slow, "%.10G", x);
    EXPECT_STREQ(fast, slow) << "real " << x;
  }
  const char *texts[] = {
      "1e400",  "-1e400", "1e-400", "4.9406564584124654e-324", "2.4703282292062328e-324",
      "+.5",    "-0",     "+0",     "9007199254740993",        "0.1000000000000000055511151231257827",
      "5.",     ".5",     "1E+308", "1.7976931348623159e308",  "00000000000000000000000001",
      "123456789012345678901234567890e-20",
  };
  for (const char *t : texts) {
    double fast = celnumreal(t, t + std::strlen(t)), slow = std::strtod(t, nullptr);
    EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << "text " << t;
  }
}

}  // namespace
