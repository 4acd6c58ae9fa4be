// locations_leaks_test.cpp - ref, locdef, locval, locset, locar, locdr and
// locnth evaluated thousands of times over lists, strings, reals held as
// text and error paths give back every pair and string number they take; a
// store or read whose binding pair disappears while a later argument is
// evaluated never touches the released pair.
#include <cstring>
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LeakCase;
using tavlisp::LispTest;
using tavlisp::lspdropx;
using tavlisp::lsprebindx;

class LocationTest : public LispTest {
 public:
  void SetUp() override {
    LispTest::SetUp();
    basstd("rebind-x", lsprebindx);
    basstd("drop-x", lspdropx);
  }
};

// Each builtin on values that own pairs and string numbers, and its error
// paths. The results show the forms really ran.
const LeakCase Cases[] = {
    {"(setq x '(a \"b\" (c))) (ref 'x) (ref (locval 'x))", "(a \"b\" (c))"},
    {"(setq x (+ \"1.5\" 1)) (setq e '(locval 'x)) (list (ref e) (ref \"x\"))",
     "(\"2.5\" \"2.5\")"},
    {"(ref) (ref nil) (ref 'unbound) (ref 30000) (ref ''(a \"b\"))", "unk"},
    {"(ref (locdef 'f))", "(130 (a) (list a \"s\"))"},
    {"(list (ref (locdef \"g\" 1)) (ref (locdef 'g)) (locdef 'g 5))",
     "((130 nil \"1\") (130 nil (quote (2))) nil)"},
    {"(locdef 3 \"n\") (locdef '(a \"b\")) (locdef) (locdef 'nodef)", "nil"},
    {"(setq x \"g\") (let ((x '(1 \"s\"))) (list (ref (locval 'x)) (ref (locval 'x t))))",
     "((1 \"s\") \"g\")"},
    {"(let ((x \"a\")) (let ((x \"b\")) (ref (locval 'x -1))))", "\"a\""},
    {"(locval 3 \"lev\") (locval '(x \"y\")) (locval 'nosuch \"1.5\")", "nil"},
    {"(setq x 5) (locset 'x '(1 \"s\")) (locset 'x \"t\") (locset 'x (+ \"0.5\" 2))",
     ",\"2.5\""},
    {"(setq l '(a \"b\" c)) (locset (locnth 'l 1) '(x \"y\")) (locset (locar 'l) \"z\") l",
     "(\"z\" (x \"y\") c)"},
    {"(setq l '(a b)) (locset (locdr 'l) '(\"c\" d)) (locset (locar 'l) (list l)) l",
     "(((emp \"c\" d)) \"c\" d)"},
    {"(locset) (locset 'unbound '(a \"b\")) (locset -1 \"s\") (locset '(\"x\"))", "unk"},
    {"(setq l '((\"a\" b) \"c\")) (list (ref (locar 'l)) (ref (locdr 'l)) (ref (locnth 'l 1)))",
     "((\"a\" b) (\"c\") \"c\")"},
    {"(setq l '((1 \"a\") 2)) (ref (locdr (locar 'l)))", "(\"a\")"},
    {"(locar) (locdr 'unbound) (locnth '(\"a\")) (locnth 'unbound \"n\") (locar 30000)", "unk"},
    {"(setq x \"s\") (list (locar 'x) (locdr 'x) (locnth 'x) (locnth 'l 9))",
     "(nil nil nil nil)"},
    {"(setq p (locval 'l)) (setq q (locval 'p)) (ref (ref 'q))", ",((1 \"a\") 2)"},
};

// A definition is kept for good (a new one goes in front of the older
// ones), so the functions are defined once, before the counts are taken.
TEST_F(LocationTest, EachLocationBuiltinGivesBackWhatItTakes) {
  EXPECT_EQ(run("(defun f (a) (list a \"s\")) (defun g () \"1\") (defun g () '(2))"), "g");
  for (const LeakCase &c : Cases) repeat(c.text, c.result, 500);
}

// The builtins inside one do loop of thousands of turns: each turn's
// temporaries go at its end, so a second loop leaves the counts unchanged.
TEST_F(LocationTest, AThousandTurnsOfEveryLocationFormKeepNothing) {
  const char *body =
      "(do ((i 0 (1+ i)) (r \"0.5\" (+ r 1))) ((= i 3000) (list i r l))"
      " (locset 'x (list r \"s\")) (ref (locval 'x 0)) (locset (locar 'l) r)"
      " (ref (locdef 'f)) (locdr 'l) (ref (locnth 'l 1)) (locset 'no 1)"
      " (locdef 3) (ref ''(a)) (locar (locval 'x)))";
  ASSERT_LT(strlen(body), (size_t)DECLINE);
  EXPECT_EQ(run("(defun f (a) (list a \"s\")) (setq l '(a \"b\")) (setq x 0)"), "0");
  EXPECT_EQ(run(body), "(3000 \"3000.5\" (\"2999.5\" \"b\"))");
  int16_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(run(body), "(3000 \"3000.5\" (\"2999.5\" \"b\"))");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(run("x"), "(\"2999.5\" \"s\")");
  std::string e = errors();
  EXPECT_NE(e.find("<<lsplocset() error range>>"), std::string::npos);
  EXPECT_NE(e.find("<<locdef() error paramter>>"), std::string::npos);
  EXPECT_NE(e.find("<<lspref() error range>>"), std::string::npos);
}

// locset releases the word of a let's binding, then its value rebinds x at
// level 0, which releases that binding's pair: the copy goes into the
// binding now visible, never into the released pair.
TEST_F(LocationTest, LocsetStoresIntoTheBindingVisibleOnceTheValueIsKnown) {
  EXPECT_EQ(run("(setq x 0)"), "0");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 300; i++) {
    ASSERT_EQ(run("(let ((x '(a \"b\"))) (locset 'x (rebind-x 5)))"), ",(1 \"two\")");
    ASSERT_EQ(run("x"), "(1 \"two\")");
    ASSERT_EQ(run("(setq x 0)"), "0");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(errors(), "");
}

TEST_F(LocationTest, LocsetReportsAPlaceWhoseBindingIsGone) {
  EXPECT_EQ(run("(let ((x 1)) (locset 'x (drop-x)))"), "unk");  // x gets its slot
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 300; i++) {
    ASSERT_EQ(run("(let ((x '(a \"b\"))) (locset 'x (drop-x)))"), "unk");
    ASSERT_EQ(run("x"), "unk");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_NE(errors().find("<<lsplocset() error range>>"), std::string::npos);
}

// locnth reads the list of the binding visible once its count is known
TEST_F(LocationTest, LocnthReadsTheBindingVisibleOnceTheCountIsKnown) {
  EXPECT_EQ(run("(setq x 0)"), "0");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 300; i++) {
    ASSERT_EQ(run("(let ((x '(a b))) (ref (locnth 'x (if (rebind-x '(p \"q\")) 1))))"),
              "\"q\"");
    ASSERT_EQ(run("(let ((x '(a b))) (locnth 'x (if (drop-x) 1)))"), "unk");
    ASSERT_EQ(run("(setq x 0)"), "0");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_NE(errors().find("<<lsplocnth() error range>>"), std::string::npos);
}

// Every word a location builtin yields lies inside the area: walking the
// words of a list and of a binding by their numbers reads them back.
TEST_F(LocationTest, LocationsAreIndicesOfWordsInsideTheArea) {
  EXPECT_EQ(run("(setq l '(a \"b\" (c)))"), "(a \"b\" (c))");
  const char *forms[] = {"(locval 'l)", "(locar 'l)", "(locdr 'l)", "(locnth 'l 2)",
                         "(locdef 'car)"};
  for (const char *f : forms) {
    SCOPED_TRACE(f);
    Value temps = NIL;
    char line[DECLINE];
    snprintf(line, sizeof line, "%s", f);
    char *pos = line;
    int16_t depth = 0;
    Value form = dec(&pos, &depth);
    Value v = eval(form, &temps);
    ASSERT_EQ(valtag(v), LOC);
    int32_t at = valpay(v);
    EXPECT_GE(at, 0);
    EXPECT_LT(at, celwords());
    std::string readback = "(ref " + std::to_string(at) + ")";
    std::string vialoc = "(ref " + std::string(f) + ")";
    EXPECT_EQ(run(readback.c_str()), run(vialoc.c_str()));
    celfree(&temps);
    celfree(&form);
  }
  EXPECT_EQ(run("(ref (locnth 'l 1))"), "\"b\"");
}

}  // namespace
