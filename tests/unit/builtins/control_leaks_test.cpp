// control_leaks_test.cpp - assignments and control forms evaluated thousands
// of times over lists, strings, reals held as text and error paths must give
// back every pair and string number they take; a store whose binding pair
// disappears while the value is computed must not write into a freed pair.
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LeakCase;
using tavlisp::LispTest;
using tavlisp::lspdropx;
using tavlisp::lsprebindx;

// Each kind of form, on values that own pairs and string numbers, and the
// error paths. The results show the forms really ran.
const LeakCase Cases[] = {
    {"(set 'x '(a (b \"c\") 1))", "(a (b \"c\") 1)"},
    {"(set \"x\" \"text\") (set 'x (+ \"1.5\" 1))", "\"2.5\""},
    {"(set) (set 3 '(a)) (set '(a \"b\") \"c\")", "unk"},
    {"(setq s \"text\") (setq s '(1 \"two\" (3)))", "(1 \"two\" (3))"},
    {"(setq r (+ \"0.25\" 1)) (setq r (* r \"1E20\"))", "\"1.25E+20\""},
    {"(setq) (setq 3 \"s\") (setq (a) '(b))", "unk"},
    {"(setq y 0) (setf y '(1 \"s\")) (setf 'y \"abc\") (setf y)", "nil"},
    {"(setf unbound '(1 2)) (setf '(a \"b\") \"c\") (setf)", "unk"},
    {"(setq n \"1.5\") (incf n) (incf n \"2.5\") (incf 'n '(3))", "3"},
    {"(setq l '(1 \"x\")) (incf l 4) (incf unbound) (incf)", "unk"},
    {"(if '(a) \"yes\" '(no)) (if nil 1 '(b \"c\")) (if (setq) \"e\")", "\"e\""},
    {"(cond (nil 1) ('(x) \"s\" '(1 \"t\"))) (cond ((setq) '(a)))", "(a)"},
    {"(and '(1) \"s\" nil '(2)) (or nil '(1) \"x\") (and) (or)", "nil"},
    {"(let ((a '(1 \"s\")) (b a) c (3 4)) (setq c \"t\") (list a b c))",
     "((1 \"s\") (1 \"s\") \"t\")"},
    {"(let ((a \"x\")) (return '(1 \"m\")))", "(nil 1 \"m\")"},
    {"(prog ((a \"s\")) (if a (return '(1 \"x\"))) (setq a 2))", "(1 \"x\")"},
    {"(prog () '(nil . \"s\")) (prog (a) \"z\" (return))", "nil"},
    {"(setq i 0) (while (< i 60) (incf i) (setq s \"ab\") '(a \"b\"))", "(a \"b\")"},
    {"(setq i 0) (while (< i 60) (incf i) (return (+ i \"0.5\")))", "(nil . \"60.5\")"},
    {"(setq i 0) (loop (incf i) \"s\" (if (> i 60) (return '(d \"x\"))))", "(d \"x\")"},
    {"(loop (loop (return \"a\")) (return (+ \"1.5\" 2)))", "\"3.5\""},
    {"(do ((i 0 (1+ i)) (s \"\" \"ab\") (r \"0.5\" (+ r \"0.25\"))) ((= i 60) r) '(x \"y\"))",
     "\"15.5\""},
    {"(do ((i 0 (1+ i)) (3 \"bad\" '(a))) ((= i 5) '(end \"e\")) (return \"r\"))", "(end \"e\")"},
    {"(return '(1 \"a\")) (return \"s\") (return)", "(nil)"},
    {"(loop (bye -1)) (prog () (bye -1) \"never\")", "-1"},
};

// Runs a line once to let it leave its bindings, then many times more: the
// free pairs and string numbers must be where they were after the first run.
TEST_F(LispTest, EachControlFormGivesBackWhatItTakes) {
  for (const LeakCase &c : Cases) repeat(c.text, c.result, 500);
  EXPECT_EQ(Estate, -1);
}

// The same forms inside one do loop of thousands of turns: each turn's
// temporaries go at its end, so the counts after the loop are those of one
// turn, and a second loop leaves them unchanged.
TEST_F(LispTest, AThousandTurnsOfEveryFormKeepNothing) {
  const char *body =
      "(do ((i 0 (1+ i)) (r \"0.5\" (+ r 1))) ((= i 3000) (list i r))"
      " (setq x '(a \"b\")) (set 'y \"s\") (setf x (+ \".5\" i)) (incf w)"
      " (let ((a \"t\") (b '(1))) (if a b)) (prog () (return '(p \"q\")))"
      " (loop (return \"l\")) (while nil) (cond (i \"c\")) (or nil x)"
      " (setf n 1))";
  ASSERT_LT(strlen(body), (size_t)DECLINE);
  EXPECT_EQ(run("(setq w 0)"), "0");
  EXPECT_EQ(run(body), "(3000 \"3000.5\")");
  int16_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(run(body), "(3000 \"3000.5\")");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(run("w"), "6000");
  EXPECT_NE(errors().find("<<lspsetf() error range>>"), std::string::npos);
}

// Functions and macros whose values are return markers, called from inside
// the loops: the marker crosses each call as a copy and is released with it.
TEST_F(LispTest, CallsInsideControlFormsKeepNothing) {
  EXPECT_EQ(run("(defun stop (v) (return v))"), "stop");
  EXPECT_EQ(run("(defmacro ret (x) (list 'return x))"), "ret");
  EXPECT_EQ(run("(defun upto (n) (do ((i 0 (1+ i))) ((= i n) (list i \"n\"))))"), "upto");
  const LeakCase calls[] = {
      {"(loop (stop '(1 \"s\")))", "(1 \"s\")"},
      {"(prog ((a \"x\")) (ret (list a '(b))) 2)", "(\"x\" (b))"},
      {"(let ((k 0)) (while (< k 30) (incf k) (stop \"w\")))", "(nil . \"w\")"},
      {"(upto 40)", "(40 \"n\")"},
      {"(do ((i 0 (1+ i))) ((= i 20) (stop (+ i \"0.5\"))) (ret i))", "(nil . \"20.5\")"},
      {"(setq f 'stop) (loop (funcall f (setf f (+ \"1E9\" 1))))", "\"1000000001\""},
  };
  for (const LeakCase &c : calls) repeat(c.text, c.result, 500);
}

// A number place is the cell word of that index: here the value word of the
// binding of x, so that the word belongs to a pair in use.
TEST_F(LispTest, ANumberPlaceStoresIntoThatWordAndReleasesWhatItHeld) {
  EXPECT_EQ(run("(setq x 0)"), "0");
  int16_t s = nstmake("x");
  Value *w = evalvar(s);
  nstfree(s);
  ASSERT_NE(w, nullptr);
  std::string at = std::to_string(w - celword(0));
  std::string store = "(setf " + at + " '(a \"b\" (c)))";
  std::string text = "(setf " + at + " \"t\") (setf " + at + " (+ \"1.5\" 1))";
  std::string add = "(incf " + at + " 2)";
  EXPECT_EQ(run(store.c_str()), "(a \"b\" (c))");
  EXPECT_EQ(run("x"), "(a \"b\" (c))");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 500; i++) {
    EXPECT_EQ(run(store.c_str()), "(a \"b\" (c))");
    EXPECT_EQ(run(text.c_str()), "\"2.5\"");
    EXPECT_EQ(run("x"), "\"2.5\"");
    EXPECT_EQ(run(add.c_str()), "2");
    EXPECT_EQ(run(store.c_str()), "(a \"b\" (c))");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

// ---- a value whose evaluation drops the binding a place designates ----------

class PlaceTest : public LispTest {
 public:
  void SetUp() override {
    LispTest::SetUp();
    basstd("rebind-x", lsprebindx);
    basstd("drop-x", lspdropx);
  }
};

TEST_F(PlaceTest, SetfStoresIntoTheBindingVisibleOnceTheValueIsKnown) {
  EXPECT_EQ(run("(setq x 0)"), "0");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 200; i++) {
    EXPECT_EQ(run("(let ((x 1)) (setf x (rebind-x 5)))"), "(1 \"two\")");
    EXPECT_EQ(run("x"), "(1 \"two\")");
    EXPECT_EQ(run("(setq x 0)"), "0");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

TEST_F(PlaceTest, IncfAddsToTheOldValueAndStoresIntoTheVisibleBinding) {
  EXPECT_EQ(run("(setq x 0)"), "0");
  // old 1 from the let's binding, delta 1 for the list the value yields
  EXPECT_EQ(run("(let ((x 1)) (incf x (rebind-x 5)))"), "2");
  EXPECT_EQ(run("x"), "2");
}

TEST_F(PlaceTest, APlaceWhoseBindingIsGoneReportsErrorRange) {
  EXPECT_EQ(run("(let ((x 1)) (setf x (drop-x)))"), "unk");  // x gets its slot
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 200; i++) {
    EXPECT_EQ(run("(let ((x 1)) (setf x (drop-x)))"), "unk");
    EXPECT_EQ(run("(let ((x 1)) (incf x (drop-x)))"), "unk");
    EXPECT_EQ(run("x"), "unk");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_NE(errors().find("<<lspsetf() error range>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lspincf() error range>>"), std::string::npos);
}

}  // namespace
