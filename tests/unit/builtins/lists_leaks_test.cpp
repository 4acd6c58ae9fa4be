// lists_leaks_test.cpp - the list and predicate builtins run thousands of
// times over lists, strings, reals as text, functions and error paths keep
// no pair and no string number; their English reports; a full cell area.
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LispSizes;
using tavlisp::LispTest;

using Case = tavlisp::LeakCase;

// x, al and f are set up by the fixture; results are printed values
const Case forms[] = {
    {"(car x)", "a"},
    {"(cdr x)", "(\"s\" (1 \"2.5\") . 7)"},
    {"(car (cdr (cdr x)))", "(1 \"2.5\")"},
    {"(cdr (nth 2 x))", "(\"2.5\")"},
    {"(car \"2.5\")", "unk"},
    {"(cdr 'sym)", "unk"},
    {"(car)", "unk"},
    {"(cons x x)", "((a \"s\" (1 \"2.5\") . 7) a \"s\" (1 \"2.5\") . 7)"},
    {"(cons \"1.5E+20\" 'b)", "(\"1.5E+20\" . b)"},
    {"(cons 'only)", "unk"},
    {"(cons)", "unk"},
    {"(list x \"t\" 'u (list) (car 'v))", "((a \"s\" (1 \"2.5\") . 7) \"t\" u nil unk)"},
    {"(length x)", "3"},
    {"(length \"abc\" x 'y)", "0"},
    {"(length)", "unk"},
    {"(nth 1 x)", "\"s\""},
    {"(nth 9 x)", "nil"},
    {"(nth 'i x)", "unk"},
    {"(nth 0 \"abc\")", "unk"},
    {"(nth)", "unk"},
    {"(mapcar 'list x '(\"p\" q))", "((a \"p\") (\"s\" q) ((1 \"2.5\") nil))"},
    {"(mapcar 'f '(1 \"2\" (3)))", "((1 . 1) (\"2\" . \"2\") ((3) 3))"},
    {"(mapcar 'list '(1 2) \"s\")", "((1 unk) (2 unk))"},
    {"(mapcar \"cons\" '(a) '(b) '(c))", "((a . b))"},
    {"(mapcar '(lambda) x)", "unk"},
    {"(mapcar 'car)", "unk"},
    {"(assoc \"k\" al)", "(\"k\" . \"2.5\")"},
    {"(assoc '(1 2) al)", "((1 2) v w)"},
    {"(assoc 'none al)", "nil"},
    {"(assoc 'a \"text\")", "nil"},
    {"(reverse x)", "((1 \"2.5\") \"s\" a)"},
    {"(reverse \"abc\")", "\"abc\""},
    {"(reverse '(a (b) . \"tail\"))", "((b) a)"},
    {"(reverse 'sym)", "sym"},
    {"(not x)", "nil"},
    {"(null (car 'a))", "nil"},
    {"(numberp \"2.5\")", "nil"},
    {"(zerop 0)", "t"},
    {"(symbolp (car x))", "t"},
    {"(stringp (nth 1 x))", "t"},
    {"(listp x)", "t"},
    {"(atom \"s\")", "t"},
    {"(locationp x)", "nil"},
    {"(type-of x)", "lst"},
    {"(type-of \"s\" 'b x)", "str"},
    {"(type-of)", "unk"},
    {"(eql 'a 'a)", "nil"},
    {"(eql 3 3)", "t"},
    {"(equal x x x)", "t"},
    {"(equal \"2.5\" \"2.5\" '(1))", "nil"},
    {"(equal 'a \"a\")", "nil"},
};

class ListsLeaks : public LispTest {
 protected:
  void SetUp() override {
    LispTest::SetUp();
    run("(setq x '(a \"s\" (1 \"2.5\") . 7))");
    run("(setq al '((a . 1) (\"k\" . \"2.5\") ((1 2) v w)))");
    run("(defun f (e) (cons e e))");
  }
};

TEST_F(ListsLeaks, EachFormRunThousandsOfTimesKeepsNothing) {
  for (const Case &c : forms) repeat(c.text, c.result, 2000);
}

// the variables the forms read are the same after all those runs
TEST_F(ListsLeaks, TheArgumentsStayAsTheyWere) {
  for (const Case &c : forms) run(c.text);
  EXPECT_EQ(run("x"), "(a \"s\" (1 \"2.5\") . 7)");
  EXPECT_EQ(run("al"), "((a . 1) (\"k\" . \"2.5\") ((1 2) v w))");
}

TEST_F(ListsLeaks, ALoopInsideTheInterpreterKeepsNothing) {
  const char *loop =
      "(do ((i 0 (+ i 1))) ((= i 3000) i)"
      " (mapcar 'f (reverse (cons (nth 1 x) (list (car x) \"1E+30\"))))"
      " (assoc (car (cdr (car (cdr al)))) al) (equal x (cdr x)) (cons 'y))";
  EXPECT_EQ(runsame(loop), "3000");
}

struct Report {
  const char *text;
  const char *english;
};

const Report reports[] = {
    {"(car)", "<<lspcar() wrong parameter>>"},
    {"(cdr)", "<<lspcdr() wrong parameter>>"},
    {"(car 'a)", "<<lstcar() paramater to be list or nil>>"},
    {"(cdr \"s\")", "<<lstcdr() paramater to be list or nil>>"},
    {"(cons)", "<<lspcons() wrong parameters>>"},
    {"(cons 1)", "<<lspcons() wrong second parameter>>"},
    {"(length)", "<<lsplength() too few parameters>>"},
    {"(nth)", "<<lspnth() error parameter>>"},
    {"(nth 'x '(a))", "<<lspnth() to be integer>>"},
    {"(nth 0 'a)", "<<lstnth() paramater to be list or nil>>"},
    {"(mapcar 'car)", "<<lspmapcar() too few parameters>>"},
    {"(mapcar '(lambda) '(1))", "<<lspmapcar() must be symble>>"},
    {"(type-of)", "<<lsptypeof() too few parameters>>"},
};

TEST_F(ListsLeaks, EveryReportHasItsEnglishText) {
  for (const Report &r : reports) {
    size_t before = errors().size();
    EXPECT_EQ(run(r.text), "unk") << r.text;
    std::string said = errors().substr(before);
    EXPECT_EQ(said, std::string("\n") + r.english + "\n") << r.text;
  }
}

// A cell area too small for the results: the builtins that build report
// that no pair is left, and all they had built is released. What they
// yield shows the failure: unk, or a copy of x cut short by unk, as the
// copy of a value ends when the pairs run out.
// x is as long as the pairs left allow for three copies of it (the binding,
// the value and the evaluation's own), and no more than three.
class ListsFull : public LispTest {
 protected:
  int16_t length = 0;

  void SetUp() override {
    LispSizes small;
    small.pairs = 1200;
    start(small);
    length = (int16_t)(celfrees() * 2 / 7);
    Value x = NIL;
    for (int i = 0; i < length; i++) x = lstcons(mkval(SYMBOL, nstmake("e")), x);
    Value name = mkval(SYMBOL, nstmake("x"));
    evalbind(name, 0, x);
    celfree(&name);
  }
};

TEST_F(ListsFull, BuildingPastTheLastPairReleasesWhatWasBuilt) {
  ASSERT_GT(length, 50);
  const std::string whole = std::to_string(length);
  ASSERT_EQ(run("(length x)"), whole);
  const char *builders[] = {"(list x x)", "(cons x x)", "(mapcar 'list x x)",
                            "(mapcar 'cons x x)", "(list 1 x 2 x)"};
  for (const char *b : builders) {
    int16_t pairs = celfrees(), nums = nstfrees();
    size_t before = errors().size();
    EXPECT_NE(run(b).find("unk"), std::string::npos) << b;
    EXPECT_NE(errors().find("no space", before), std::string::npos) << b;
    EXPECT_EQ(celfrees(), pairs) << "pairs kept by " << b;
    EXPECT_EQ(nstfrees(), nums) << "string numbers kept by " << b;
  }
  EXPECT_EQ(run("(length x)"), whole);
  EXPECT_EQ(run("(reverse (cdr (reverse (cdr '(1 2 3)))))"), "(2)");
}

}  // namespace
