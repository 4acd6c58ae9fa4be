// Reading long and deep input: a list's length is bounded by the cell area
// alone, a refused expression is passed over whole and holds nothing, and
// an interrupt in the middle of a read gives back what it had read.
#include <unistd.h>

#include <string>

#include "lisp.h"

namespace tavlisp {
namespace {

class ReaderTest : public LispTest {
 public:
  // one expression from the line, further lines coming from the input
  // stream as the console's continuation lines do
  Value readfrom(const std::string &first, const std::string &more = "") {
    fflush(inf);
    EXPECT_EQ(ftruncate(fileno(inf), 0), 0);
    rewind(inf);
    fputs(more.c_str(), inf);
    rewind(inf);
    snprintf(line, sizeof line, "%s", first.c_str());
    pos = line;
    int16_t depth = 0;
    Value v = dec(&pos, &depth);
    EXPECT_EQ(depth, 0);
    decrebase(&pos, line);
    return v;
  }
  // the reports written since the last look
  std::string reported() {
    std::string r = errors();
    EXPECT_EQ(ftruncate(fileno(errf), 0), 0);
    rewind(errf);
    return r;
  }
  Value readnext() {
    int16_t depth = 0;
    return dec(&pos, &depth);
  }

  char line[DECLINE];
  char *pos = line;
};

std::string numbers(int from, int to, int perline) {
  std::string s;
  for (int i = from; i <= to; i++) {
    s += std::to_string(i);
    s += (i - from + 1) % perline == 0 ? '\n' : ' ';
  }
  return s;
}

TEST_F(ReaderTest, AListLongerThanTheNestingBoundIsReadWhole) {
  stop();
  LispSizes sizes;
  sizes.pairs = 32000;
  start(sizes);
  int32_t free0 = celfrees();
  // 30000 elements over 3000 lines, three times the depth bound
  Value v = readfrom("'(", numbers(1, 30000, 10) + ")\n");
  EXPECT_EQ(errors(), "");
  ASSERT_TRUE(islist(v));
  Value l = *lstcarptr(*lstcdrptr(v));  // v is (quote (1 ... 30000))
  int n = 0;
  int32_t before = 0;
  bool descending = true;
  for (Value p = l; islist(p); p = *lstcdrptr(p)) {
    ASSERT_EQ(*lstcarptr(p), mknum(++n));
    // the pairs are taken from the last element to the first
    if (n > 1 && valpay(p) >= before) descending = false;
    before = valpay(p);
  }
  EXPECT_EQ(n, 30000);
  EXPECT_TRUE(descending);
  EXPECT_EQ(free0 - celfrees(), 30000 + 2);
  celfree(&v);
  EXPECT_EQ(celfrees(), free0);
}

TEST_F(ReaderTest, DottedAndBrokenTailsOfLongLists) {
  struct Case {
    const char *text;
    const char *printed;
    const char *report;
  } cases[] = {
      {"(1 2 3 . 4)", "(1 2 3 . 4)", ""},
      {"(1 . 2)", "(1 . 2)", ""},
      {"(1 2 (3 4) \"s\" . (5))", "(1 2 (3 4) \"s\" 5)", ""},
      // the element before a broken dot goes with it; the rest is kept
      {"(1 2 3 . 4 5)", "(1 2)", "\n<<deccdr() can't ending>>\n"},
      {"(1 . 2 3)", "nil", "\n<<dec() can't ending>>\n"},
      {"(1 2 \"s\"", "(1 2 \"s\")", ""},  // the input ends: the list closes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int32_t pairs = celfrees(), nums = nstfrees();
    Value v = readfrom(c.text);
    EXPECT_EQ(printed(v), c.printed);
    EXPECT_EQ(reported(), c.report);
    celfree(&v);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
  }
}

TEST_F(ReaderTest, ARefusedExpressionIsPassedOverWholeAndHoldsNothing) {
  std::string deep(DECMAXDEPTH + 5, '(');
  std::string ends(DECMAXDEPTH + 5, ')');
  struct Case {
    std::string text;
    const char *report;
  } cases[] = {
      {deep + "a \"s\" b" + ends, "\n<<dec() expression nested too deep to read>>\n"},
      // a deep part inside a list among other elements: the whole list goes
      {"(x \"y\" " + deep + ends + " z \"w\")", "\n<<dec() expression nested too deep to read>>\n"},
      {std::string(DECMAXDEPTH + 5, '\'') + "abc", "\n<<dec() expression nested too deep to read>>\n"},
      // more waiting elements than the area could ever put into pairs
      {"(" + numbers(1, DECMAXDEPTH + 10, 1000000) + ")", "\n<<dec() list too long to read>>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    int32_t pairs = celfrees(), nums = nstfrees();
    Value v = readfrom(c.text + " 5");
    EXPECT_EQ(v, EOL);  // it reads as nothing: nothing is evaluated
    EXPECT_EQ(reported(), c.report);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
    // what follows the expression on its line is read as usual
    EXPECT_EQ(readnext(), mknum(5));
  }
}

TEST_F(ReaderTest, AnInterruptWhileAListWaitsForItsNextLineGivesBackItsElements) {
  int32_t pairs = celfrees(), nums = nstfrees();
  Intflag = 1;  // lands as the reader asks for the continuation line
  bool interrupted = false;
  try {
    Value v = readfrom("(1 \"two\" (3 (4 \"five\")) 'six", "7)\n");
    celfree(&v);
  } catch (Interrupt &) {
    interrupted = true;
  }
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  // the reader is whole again: the next read starts afresh
  Value v = readfrom("(a (b) \"c\")");
  EXPECT_EQ(printed(v), "(a (b) \"c\")");
  celfree(&v);
}

}  // namespace
}  // namespace tavlisp
