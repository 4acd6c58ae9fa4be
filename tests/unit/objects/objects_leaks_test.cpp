// objects_leaks_test.cpp - classes, instances, init methods, messages and
// their error paths evaluated thousands of times must give back every pair
// and string number they take; dispatch through deep, diamond and cyclic
// class graphs ends and keeps nothing.
#include <string>

#include "lisp.h"
#include "main/inter.h"

namespace {

using tavlisp::LeakCase;
using tavlisp::LispTest;

// Classes and methods every case below relies on.
const char *const Prelude[] = {
    "(defclass point () ((x . 0) (y . 0)))",
    "(defclass point3 (point) ((z . \"z\")))",
    "(defclass vec () ((dx . 1) (tag)))",
    "(defclass a () ((p \"pa\")))",
    "(defclass b () ((q . 2)))",
    "(defclass c (a b) ((s . \"1.5\")))",
    "(defclass cy1 (cy2) ())",
    "(defclass cy2 (cy1) ())",
    "(defmethod norm ((self point)) (+ (ref (slot-value self 'x)) (ref (slot-value self 'y))))",
    "(defmethod init ((self vec)) (setf (slot-value self 'tag) '(made \"v\")))",
    ("(defmethod move ((self point) (by vec))"
     " (setf (slot-value self 'x) (+ (ref (slot-value self 'x)) (ref (slot-value by 'dx)))))"),
    "(defmethod hi ((self a)) (list \"from a\" (ref (slot-value self 'p))))",
    "(defmethod hi ((self b)) (+ \"0.25\" (ref (slot-value self 'q))))",
    "(defmethod shift ((self point) n) (list 'shift n))",
    "(defmethod outer ((self point)) (norm self) (send self norm))",
    "(setq p (make-instance 'point))",
    "(setq d (make-instance 'vec))",
    "(setq ci (make-instance 'c))",
    "(setq q (make-instance 'cy1))",
    "(setq ghost '(ghost nil))",
};

const LeakCase Cases[] = {
    {"(setq p (make-instance 'point)) (setf (slot-value p 'x) '(a \"s\")) p",
     "(point nil (x a \"s\") (y . 0))"},
    {"(setq p (make-instance 'point)) (setf (slot-value p 'x) (+ \"0.5\" 1)) (ref (slot-value p 'x))",
     "\"1.5\""},
    {"(setq p (make-instance 'point)) (make-instance 'point3)", "(point3 (point) (x . 0) (y . 0) (z . \"z\"))"},
    {"(make-instance 'vec) (make-instance \"vec\")", "(vec nil (dx . 1) (tag made \"v\"))"},
    {"(setq p (make-instance 'point)) (norm p) (send p norm)", "0"},
    {"(setq p (make-instance 'point)) (move p d) (send p move d) p", "(point nil (x . 2) (y . 0))"},
    {"(hi ci) (send ci hi)", "\"2.25\""},
    {"(shift p \"1.5\") (shift p d) (shift p '(l \"s\"))", "(shift (l \"s\"))"},
    {"(outer p)", "0"},
    {"(defclass tmp (point c) ((s \"t\"))) (make-instance 'tmp) (cutclass 'tmp)",
     "((point c) (x . 0) (y . 0) (p \"pa\") (q . 2) (s . \"1.5\") (s \"t\"))"},
    {"(getclass 'c) (getclass \"nosuch\") (cutclass 'nosuch)", "nil"},
    {"(slot-value p 'w) (slot-value unbound 'x) (ref (slot-value (locval 'p) 'y))", "0"},
    {"(nothing p '(a \"b\")) (send ci nothing \"s\")", "nil"},
    {"(zz q) (send q zz) (make-instance 'cy2)", "(cy2 (cy1))"},
    {"(hoo ghost) (send ghost hoo)", "nil"},
    {"(nosuch) (nosuch2 unbound '(a \"b\")) (norm 5) (norm ghost2)", "unk"},
    {"(send) (send p) (send p 5) (send unbound hi \"s\")", "unk"},
    {"(slot-value) (slot-value p) (slot-value p 3) (slot-value p '(x \"y\"))", "unk"},
    {"(defclass) (defclass 5 ()) (defclass k) (defmethod 5 ())", "unk"},
    {"(getclass 5) (cutclass '(a)) (make-instance \"\") (make-instance '(a \"b\"))", "unk"},
};

class ObjectsTest : public LispTest {
 public:
  void SetUp() override {
    LispTest::SetUp();
    for (const char *line : Prelude) run(line);
  }
};

TEST_F(ObjectsTest, EachObjectFormGivesBackWhatItTakes) {
  for (const LeakCase &c : Cases) repeat(c.text, c.result, 500);
  std::string e = errors();
  for (const char *report :
       {"<<evalmsg() wrong procedure (1)>>\nM=nosuch A=nil\n", "<<evalmsg() wrong procedure (2)>>",
        "<<evalmsg() cyclic super class>>", "<<lspsend() wrong message>>",
        "<<lspslotvalue() wrong name>>", "<<lspdefclass() need super class list>>",
        "<<lspmakeinstance() error parameter>>"})
    EXPECT_NE(e.find(report), std::string::npos) << report;
}

// Instances made, sent to and changed inside one do loop of thousands of
// turns: each turn's temporaries go at its end.
TEST_F(ObjectsTest, AThousandTurnsOfMessagesKeepNothing) {
  const char *body =
      "(do ((i 0 (1+ i)) (r 0)) ((= i 3000) (list i r))"
      " (setq p (make-instance 'point)) (move p d) (send p move d)"
      " (setq r (+ (norm p) (send p norm))) (hi ci) (zz q) (nosuch)"
      " (make-instance 'vec) (slot-value p 'x))";
  ASSERT_LT(strlen(body), (size_t)DECLINE);
  EXPECT_EQ(run(body), "(3000 4)");
  int16_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(run(body), "(3000 4)");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

// A definition made again and again, its entry removed after each: the
// method stored and the name handed back are all there is.
TEST_F(ObjectsTest, DefmethodKeepsOnlyTheDefinition) {
  auto drop = [](const char *name) {
    int16_t s = nstmake(name);
    lstdel(Keydef, hshdefptr(s));
    nstfree(s);
  };
  const char *def = "(defmethod m ((s point) x (v vec)) '(body \"b\") x)";
  EXPECT_EQ(run(def), "m$$point$vec");
  EXPECT_EQ(run("(m p 1 d)"), "1");
  drop("m$$point$vec");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 500; i++) {
    run(def);
    drop("m$$point$vec");
  }
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(run("(m p 1 d)"), "nil");
}

// A chain of classes deeper than any program would write, and a diamond on
// top of it: every path is walked to the root, no cycle is reported, and
// nothing is kept.
TEST_F(ObjectsTest, DeepAndDiamondHierarchiesEndAndKeepNothing) {
  const int depth = 300;
  size_t before = errors().size();
  run("(defclass k0 () ((v . \"root\")))");
  for (int i = 1; i < depth; i++) {
    std::string line = "(defclass k" + std::to_string(i) + " (k" + std::to_string(i - 1) + ") ())";
    run(line.c_str());
  }
  std::string top = std::string("k").append(std::to_string(depth - 1));
  run(("(defclass dl (" + top + ") ())").c_str());
  run(("(defclass dr (" + top + ") ())").c_str());
  run("(defclass dia (dl dr) ())");
  run("(defmethod root ((self k0)) (setq hits (+ hits 1)) (ref (slot-value self 'v)))");
  run("(setq i (make-instance 'dia))");
  EXPECT_EQ(run("(setq hits 0) (list (root i) hits)"), "(\"root\" 2)");
  EXPECT_EQ(runsame("(setq hits 0) (root i) (send i root) (nope i) hits"), "4");
  EXPECT_EQ(errors().find("cyclic", before), std::string::npos);
}

// A cycle through several classes, none of which answers: each dispatch
// reports once and yields nil.
TEST_F(ObjectsTest, ACycleOfClassesStopsOnce) {
  run("(defclass r1 (r3) ()) (defclass r2 (r1) ()) (defclass r3 (r2) ())");
  run("(setq r (make-instance 'r2))");
  std::string before = errors();
  EXPECT_EQ(runsame("(quiet r)"), "nil");
  std::string after = errors().substr(before.size());
  size_t first = after.find("<<evalmsg() cyclic super class>>");
  ASSERT_NE(first, std::string::npos);
  // one report per run of the line, two runs
  size_t second = after.find("<<evalmsg() cyclic super class>>", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(after.find("<<evalmsg() cyclic super class>>", second + 1), std::string::npos);
}

}  // namespace
