// xlt_leaks_test.cpp - the XLT builtins run hundreds of times over puts,
// gets, cuts, walks and failures keep no pair and no string number; walks
// over thousands of siblings in a small string area keep every text.
#include <string>

#include "xlt_fixture.h"

namespace {

using tavlisp::LeakCase;
using tavxlt::nodes;
using tavxlt::rec;
using tavxlt::texts;
using tavxlt::writeall;
using tavxlt::XltTest;

class XltLeaks : public XltTest {
 protected:
  void SetUp() override {
    XltTest::SetUp();
    // slot 0: 200 keys k100 to k299 under the root; slot 1: a damaged pair
    // whose two children name each other as left neighbours
    ASSERT_EQ(run("(xltopen \"t\")"), "0");
    ASSERT_EQ(run("(do ((i 100 (+ i 1))) ((= i 300) i) (xltput 0 (strcat \"k\" (convert i)) (strcat \"d\" (convert i))))"),
              "300");
    writeall("bad.XLP",
             nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 0, 3, 7), rec(0, 1, 0, 1, 11, 15)}));
    writeall("bad.XLE", texts("0\r\n1b\r\n11\r\n1a\r\n12\r\n"));
    ASSERT_EQ(run("(xltopen \"bad\")"), "1");
    run("(setq i 1000)");
  }
};

const LeakCase forms[] = {
    {"(xltget 0 \"k150\")", "\"d150\""},
    {"(xltget 0 \"zz\")", "nil"},
    {"(xltnode 0 \"k299\")", "200"},
    {"(xltput 0 \"k120\" \"d120\")", "21"},
    {"(numberp (xltput 0 \"k200\" (strcat \"longer\" (convert i))))", "t"},
    {"(list (numberp (xltput 0 \"k7\" \"d\")) (xltcut 0 \"k7\"))", "(t \"d\")"},
    {"(list (xltright 0) (xltright 0 \"k1\") (xltleft 0) (xltleft 0 \"k150\"))",
     "(\"k100\" \"k100\" \"k299\" \"k149\")"},
    {"(let ((k nil) (n 0)) (while (setq k (xltright 0 k)) (setq n (+ n 1))) n)", "200"},
    {"(list (numberp (xltcur 0 '(\"sub\" \"deeper\" t))) (xltget 0 \"deeper\") (xltcur 0))",
     "(t \"\" 0)"},
    {"(xltdump 0 5)", "5"},
    {"(xltclose (xltopen \"other\"))", "2"},
    // failures
    {"(xltput 0 \"k\")", "unk"},
    {"(xltput 0 \"k\" 5)", "unk"},
    {"(xltget 3 \"k100\")", "nil"},
    {"(xltput 3 \"a\" \"b\")", "unk"},
    {"(xltcur 0 999)", "-1"},
    {"(xltcut 0 \"nothing\")", "nil"},
    {"(xltget 1 \"0\")", "nil"},
    {"(xltput 1 \"0\" \"x\")", "unk"},
    {"(xltleft 1 \"0\")", "nil"},
    {"(xltcur 1 '(\"0\" 1 t))", "0"},
};

TEST_F(XltLeaks, EachFormRunHundredsOfTimesKeepsNothing) {
  for (const LeakCase &c : forms) repeat(c.text, c.result, 300);
}

TEST_F(XltLeaks, NewKeysPutHundredsOfTimesKeepNothing) {
  const char *put = "(numberp (xltput 0 (strcat \"n\" (convert (setq i (+ i 1)))) \"v\"))";
  EXPECT_EQ(run(put), "t");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int k = 0; k < 500; k++) ASSERT_EQ(run(put), "t");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(run("(xltget 0 \"n1500\")"), "\"v\"");
}

// A string area of 4000 bytes a half (the names of the builtins take most): a walk reads many nodes between two
// creations, and each record read must stay inside its half.
class XltSmallArea : public XltTest {
 protected:
  void SetUp() override {
    XltTest::SetUp();
    stop();
    tavlisp::LispSizes s;
    s.text = 4000;
    start(s);
  }

  // puts n keys in ascending order, then walks them with xltright and
  // xltleft; every key comes back in order and a text made before the walk
  // is intact after every step
  void walk(const char *open, int n) {
    ASSERT_EQ(run(open), "0");
    std::string put = "(do ((i 10000 (+ i 1))) ((= i " + std::to_string(10000 + n) +
                      ") i) (xltput 0 (strcat \"key\" (convert i)) (strcat \"data of \" (convert i))))";
    ASSERT_EQ(run(put.c_str()), std::to_string(10000 + n));
    run("(setq sentinel \"a text made before the walk\")");
    const char *key = "nil";
    for (int i = 0; i < n; i++) {
      std::string got = run((std::string("(setq k (xltright 0 ") + key + "))").c_str());
      ASSERT_EQ(got, std::string("\"key").append(std::to_string(10000 + i)).append("\""));
      ASSERT_EQ(run("sentinel"), "\"a text made before the walk\"");
      key = "k";
    }
    EXPECT_EQ(run("(xltright 0 k)"), "nil");
    EXPECT_EQ(run("(xltleft 0 \"key10001\")"), "\"key10000\"");
    EXPECT_EQ(run("(xltget 0 \"key10000\")"), "\"data of 10000\"");
    EXPECT_EQ(errors(), "");
  }
};

TEST_F(XltSmallArea, AWalkOverThousandsOfSiblingsKeepsEveryText) { walk("(xltopen \"w\")", 3000); }

// A pair open twice goes without the read cache: every node a walk passes
// is read from the files and its texts placed in the string area.
TEST_F(XltSmallArea, AWalkReadingEveryNodeFromTheFilesKeepsEveryText) {
  ASSERT_EQ(run("(list (xltopen \"s\") (xltopen \"s\"))"), "(0 1)");
  ASSERT_EQ(run("(xltclose 0)"), "0");
  walk("(xltopen \"s\")", 300);
}

}  // namespace
