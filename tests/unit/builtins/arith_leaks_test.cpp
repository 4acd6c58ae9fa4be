// arith_leaks_test.cpp - arithmetic and comparisons through the whole
// interpreter: thousands of evaluations of each kind of form keep no pair
// and no string number; results that depend on the platform's NaN sign,
// locations as operands, and the whole-number shortcut agree with the
// value maker of the cell area.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/reals.h"
#include "lisp.h"

namespace {

using tavlisp::LispTest;
using tavlisp::printed;

class ArithTest : public LispTest {
 public:
  // evaluates a form built by hand (the reader makes no locations)
  std::string evalform(Value form) {
    Value temps = NIL;
    Value r = eval(form, &temps);
    std::string s = printed(r);
    celfree(&r);
    celfree(&temps);
    celfree(&form);
    return s;
  }

  // (name a b) with a and b as given
  Value call2(const char *name, Value a, Value b) {
    Value head = mkval(SYMBOL, nstmake(name));
    return lstcons(head, lstcons(a, lstcons(b, NIL)));
  }
};

using Churn = tavlisp::LeakCase;

// Every kind of form of the arithmetic: numbers, texts read as reals,
// lists and symbols read as 0, results made as text, the infinities, and
// every error path.
const Churn arithmetic[] = {
    {"(+ 1 2 3)", "6"},
    {"(+ \"1.5\" \"2.25\" 'abc '(1 2 3) nil t)", "\"3.75\""},
    {"(+ 100000000 30000000)", "\"130000000\""},
    {"(- \"1E200\" 3)", "\"1E+200\""},
    {"(- \"2.5\")", "\"-2.5\""},
    {"(- 10 1 2)", "7"},
    {"(* 100000 100000)", "\"1E+10\""},
    {"(* '(a b) \"x\" 5)", "0"},
    {"(/ 1 3)", "\"0.3333333333\""},
    {"(/ 8 2 2)", "2"},
    {"(/ 4)", "\"0.25\""},
    {"(/ 1 0)", "\"INF\""},
    {"(-)", "unk"},
    {"(*)", "unk"},
    {"(/)", "unk"},
    {"(mod 7 2)", "1"},
    {"(mod \"7.9\" '(1))", "0"},
    {"(mod 7 2 \"3.5\")", "unk"},
    {"(mod)", "unk"},
    {"(floor \"2.5\" \"0.5\")", "5"},
    {"(floor \"-2.5\")", "-3"},
    {"(floor)", "unk"},
    {"(round 1 2 \"x\")", "unk"},
    {"(round \"2.5\")", "3"},
    {"(sin \"0.5\")", "\"0.4794255386\""},
    {"(cos 0 '(ignored list))", "1"},
    {"(exp 1000)", "\"INF\""},
    {"(log 0)", "\"-INF\""},
    {"(expt 2 \"0.5\")", "\"1.414213562\""},
    {"(1+ \"1.5\")", "\"2.5\""},
    {"(1- '(a))", "-1"},
    {"(pi)", "\"3.141592654\""},
    {"(e 1 2)", "\"2.718281828\""},
};

TEST_F(ArithTest, ArithmeticKeepsNothing) {
  for (const Churn &c : arithmetic) repeat(c.text, c.result, 2000);
}

// Comparisons that hold, that fail early (leaving the rest unevaluated)
// and that mix numbers, texts, lists and names.
const Churn comparisons[] = {
    {"(< 1 2 \"3.5\" 4)", "t"},
    {"(< 1 3 2 '(x y) \"z\")", "nil"},
    {"(= \"2.0\" 2 '(2))", "nil"},
    {"(/= 1 2 1)", "t"},
    {"(>= \"1E3\" 1000 '(a) nil)", "t"},
    {"(<)", "t"},
    {"(string< 'a \"b\" '(c d))", "t"},
    {"(string= \"abc\" 'abc \"abc\")", "t"},
    {"(string> \"abc\" \"abd\" (+ 1 2))", "nil"},
    {"(string/= 1 \"1\" '(1))", "t"},
};

TEST_F(ArithTest, ComparisonsKeepNothing) {
  for (const Churn &c : comparisons) repeat(c.text, c.result, 2000);
}

// rand advances each turn, so its results differ; what it leaves must not
TEST_F(ArithTest, RandKeepsNothingAndStaysInRange) {
  run("(rand)");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 5000; i++) {
    std::string got = run("(rand '(an argument list))");
    std::string text = got[0] == '"' ? got.substr(1, got.size() - 2) : got;
    double r = strtod(text.c_str(), nullptr);
    ASSERT_TRUE(r >= 0 && r <= 1) << got;
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

TEST_F(ArithTest, ErrorsAreReportedUnderTheirRoutines) {
  run("(-) (*) (/) (mod 1) (floor) (round 1 2 3)");
  std::string e = errors();
  for (const char *routine : {"lspmns", "lsppls", "lspdev", "lspmod", "lspfloor", "lspround"})
    EXPECT_NE(e.find(std::string("<<") + routine + "() wrong number of parameters>>"),
              std::string::npos)
        << routine << " in " << e;
}

// The sign of a NaN depends on the processor (x86 makes 0/0 negative);
// either way it is a text and the interpreter goes on.
TEST_F(ArithTest, NotANumberIsATextOfEitherSign) {
  for (const char *text : {"(/ 0 0)", "(log -1)", "(expt -8 \"0.5\")",
                           "(- \"1E400\" \"1E400\")", "(cos \"1E400\")"}) {
    std::string got = run(text);
    EXPECT_TRUE(got == "\"NAN\"" || got == "\"-NAN\"") << text << " gave " << got;
  }
  EXPECT_EQ(run("(+ 1 2)"), "3");
}

// A location compares and counts by its payload, like a NUMBER; between
// texts it counts by its tag, which is above NUMBER's.
TEST_F(ArithTest, LocationsAreWholeNumbers) {
  Value loc = mkval(LOC, 5);
  EXPECT_EQ(evalform(call2("<", loc, mknum(6))), "t");
  EXPECT_EQ(evalform(call2("=", loc, mknum(5))), "t");
  EXPECT_EQ(evalform(call2("=", mknum(5), loc)), "t");
  EXPECT_EQ(evalform(call2(">", loc, mknum(5))), "nil");
  EXPECT_EQ(evalform(call2("+", loc, mknum(1))), "6");
  EXPECT_EQ(evalform(call2("mod", loc, mknum(3))), "2");
  EXPECT_EQ(evalform(call2("string<", mknum(5), loc)), "t");
  EXPECT_EQ(evalform(call2("string=", mknum(5), loc)), "nil");
}

// Whole results below 1.3e8 are made without celfromreal; at and around
// each edge the printed result must be what celfromreal makes of the sum.
TEST_F(ArithTest, WholeNumberShortcutAgreesWithTheCellArea) {
  const char *texts[] = {"0",          "-0",         "0.5",          "-0.5",
                         "129999999",  "-129999999", "129999999.5",  "130000000",
                         "-130000000", "134217727",  "2147483647",   "2147483648",
                         "-2147483649", "4294967296", "1E-300",      "1E300",
                         "12345678.9", "-99999999",  "123456789012"};
  for (const char *t : texts) {
    char line[64];
    snprintf(line, sizeof line, "(+ \"%s\")", t);
    Value expected = celfromreal(strtod(t, nullptr));
    EXPECT_EQ(run(line), printed(expected)) << t;
    celfree(&expected);
  }
}

}  // namespace
