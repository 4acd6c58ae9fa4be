// props_leaks_test.cpp - properties, definitions and number formatting
// evaluated thousands of times over lists, strings, reals held as text and
// error paths must give back every pair and string number they take.
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LeakCase;
using tavlisp::LispTest;

// Each builtin on values that own pairs and string numbers, and its error
// paths. The results show the forms really ran.
const LeakCase PropCases[] = {
    {"(put 'x '(k \"e\") '(1 \"v\" (2))) (get 'x '(k \"e\"))", "(1 \"v\" (2))"},
    {"(put \"x\" \"k\" (+ \"0.5\" 1)) (put 'x \"k\" \"s\") (get 'x \"k\")", "\"s\""},
    {"(put 'x 'c '(a \"b\")) (cut 'x 'c) (cut 'x 'c) (get 'x 'c)", "unk"},
    {"(put 5 'k '(a)) (put '(a) \"k\" 1) (get 3 'k) (cut \"s\" '(a))", "unk"},
    {"(get 'never '(a \"b\")) (cut 'other \"k\")", "unk"},
    {"(defun f (a) (list a \"s\")) (defun f (a) a) (cutdef 'f) (setq r (getdef 'f)) (cutdef 'f) r",
     "(130 (a) (list a \"s\"))"},
    {"(defmacro m (a) (list 'quote a)) (cutdef 'm) (cutdef 'm) (getdef 'm)", "nil"},
    {"(getdef 3) (cutdef '(a)) (getdef \"car\")", "(110 . 3)"},
    {"(setq y '(1 \"s\")) (value y) (value y 3) (value y -1) (value (a)) (value)",
     "0"},
    {"(defun g (y) (list (value y) (value y 0) (value y -1))) (setq r (g \"in\")) (cutdef 'g) r",
     "(\"in\" (1 \"s\") (1 \"s\"))"},
    {"(unkp (get 'x 'none)) (unkp '(a \"b\"))", "nil"},
    {"(pp '(a (b \"c\") d e)) (pp \"s\" 0) (pp)", "unk"},
};

const LeakCase FormatCases[] = {
    {"(fmtcomma 1234567) (fmtcomma \"12345.678\") (fmtcomma '(a))", "\"\""},
    {"(fmtcomma (+ \"0.5\" 123456)) (fmtcomma)", "unk"},
    {"(fmtlefsp 42 5) (fmtlefsp \"abcdef\" 3) (fmtlefsp 123456 3)", "\"123\""},
    {"(fmtrigsp 42 5) (fmtrigsp \"abcdef\" 3) (fmtrigsp 123456 3)", "\"123456\""},
    {"(fmtlefsp 5 256) (fmtrigsp 5 'a) (fmtlefsp 5) (fmtrigsp)", "unk"},
    {"(fmtlefsp '(a \"b\") 4) (fmtrigsp 5 0) (fmtlefsp 5 -2)", "\"\""},
};


TEST_F(LispTest, EachPropertyFormGivesBackWhatItTakes) {
  for (const LeakCase &c : PropCases) repeat(c.text, c.result, 2000);
}

TEST_F(LispTest, EachFormatFormGivesBackWhatItTakes) {
  for (const LeakCase &c : FormatCases) repeat(c.text, c.result, 2000);
}

// Entries put under many distinct keys and cut again, and definitions
// pushed and popped: the definition list ends as it began.
TEST_F(LispTest, PutAndCutUnderManyKeysLeaveNothing) {
  run("(setq i 0)");
  int16_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(run("(setq i 0) (while (< i 300) (put 'x i (list i \"v\")) (incf i))"), "300");
  EXPECT_EQ(run("(get 'x 299)"), "(299 \"v\")");
  EXPECT_EQ(run("(setq i 0) (while (< i 300) (cut 'x i) (incf i)) (get 'x 0)"), "unk");
  EXPECT_EQ(run("(setq i 0) (while (< i 300) (defun h () \"d\") (incf i))"), "300");
  EXPECT_EQ(run("(setq i 0) (while (< i 300) (cutdef 'h) (incf i)) (getdef 'h)"), "nil");
  // the emptied def entry of h and the entry of x stay, as designed; a
  // second round must not need anything more
  int16_t pairs2 = celfrees(), nums2 = nstfrees();
  run("(setq i 0) (while (< i 300) (put 'x i (list i \"v\")) (incf i))");
  run("(setq i 0) (while (< i 300) (cut 'x i) (incf i))");
  run("(setq i 0) (while (< i 300) (defun h () \"d\") (incf i))");
  run("(setq i 0) (while (< i 300) (cutdef 'h) (incf i))");
  EXPECT_EQ(celfrees(), pairs2);
  EXPECT_EQ(nstfrees(), nums2);
  EXPECT_LE(pairs - pairs2, 4);
  EXPECT_LE(nums - nums2, 2);
}

}  // namespace
