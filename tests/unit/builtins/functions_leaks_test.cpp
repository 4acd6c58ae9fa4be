// functions_leaks_test.cpp - eval, funcall, definitions and calls, load,
// arrays, printing, read, trace and bye through the whole interpreter:
// thousands of evaluations of each kind of form keep no pair and no string
// number; a definition keeps exactly its own copy; an array keeps exactly
// its block and a refused one nothing; an interrupted load closes its file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lisp.h"
#include "main/inter.h"
#include "scratch.h"

namespace {

using tavlisp::LispTest;
using tavlisp::printed;

class FunctionsTest : public LispTest {
 public:
  std::string dir, here;

  // The files are named from within the test's directory (as ./name, which
  // is never looked for among the library's programs): a name to load is
  // 135 bytes at most, and the directory's path is as long as $TMPDIR
  // makes it.
  void SetUp() override {
    LispTest::SetUp();
    ASSERT_TRUE(tavtest::enterscratch("tav-fn-", &dir, &here));
  }

  void TearDown() override {
    if (!here.empty() && chdir(here.c_str()) != 0) ADD_FAILURE() << "can't go back to " << here;
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    LispTest::TearDown();
  }

  // a file in the test's directory; yields its name without the extension
  std::string file(const char *name, const std::string &text) {
    std::string path = std::string("./") + name;
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    return path.substr(0, path.rfind('.'));
  }

  // Runs a line once (the names it interns stay, its bindings stay until
  // the next binding at their level), then many times more: the free pairs
  // and string numbers must not move.
  void churn(const std::string &text, int times, const std::string &expected) {
    SCOPED_TRACE(text);
    EXPECT_EQ(once(text), expected);
    int16_t pairs = celfrees(), nums = nstfrees();
    for (int i = 0; i < times; i++) {
      std::string got = once(text);
      if (got != expected) {
        ADD_FAILURE() << "turn " << i << " gave " << got;
        break;
      }
    }
    EXPECT_EQ(celfrees(), pairs) << "pairs kept";
    EXPECT_EQ(nstfrees(), nums) << "string numbers kept";
  }

  // one run, with what bye and read leave in the run state put back
  std::string once(const std::string &text) {
    std::string s = run(text.c_str());
    Estate = -1;
    return s;
  }

  // the value of one form read from text, its temporaries released; the
  // caller owns the value
  Value value(const char *text) {
    char line[DECLINE];
    snprintf(line, sizeof line, "%s", text);
    char *pos = line;
    int16_t depth = 0;
    Value form = dec(&pos, &depth);
    Value temps = NIL;
    Value r = eval(form, &temps);
    celfree(&temps);
    celfree(&form);
    return r;
  }
};

struct Churn {
  const char *text;
  const char *result;
};

// Every kind of form that reaches the evaluator or a definition: lists,
// strings, reals as text, lambdas, macros, and the error paths.
const Churn calls[] = {
    {"(eval '(+ 1 2))", "3"},
    {"(eval '(list \"a\" 'b \"1.5\" '(c d)))", "(\"a\" b \"1.5\" (c d))"},
    {"(eval (list 'quote (list \"s\" 'x)))", "(\"s\" x)"},
    {"(eval)", "unk"},
    {"(quote (a \"b\" (c)))", "(a \"b\" (c))"},
    {"(quote)", "unk"},
    {"(funcall 'list 'a \"b\" '(c d) (/ 1 3))", "(a \"b\" (c d) \"0.3333333333\")"},
    {"(funcall (car '(cons)) \"x\" '(y))", "(\"x\" y)"},
    {"(funcall)", "nil"},
    {"(funcall nil 1 2)", "unk"},
    {"(funcall \"quote\" (never evaluated))", "(never evaluated)"},
    {"(sq \"1.5\")", "\"2.25\""},
    {"(sq 12)", "144"},
    {"(all 1 \"s\" '(a b) (/ 1 4))", "(1 \"s\" (a b) \"0.25\")"},
    {"(all)", "nil"},
    {"(two \"x\")", "(\"x\" nil)"},
    {"(two 1 2 3 4)", "(1 2)"},
    {"(fact 10)", "3628800"},
    {"(keep (a \"b\" \"1.5\"))", "(a \"b\" \"1.5\")"},
    {"(args-of a \"b\" (c))", "(a \"b\" (c))"},
    {"(first-of '(\"p\" q))", "\"p\""},
    {"(funcall 'keep (x y))", "(x y)"},
    {"(defun 3 (x) x)", "unk"},
    {"(defmacro (a) (x) x)", "unk"},
    {"(defun)", "unk"},
};

const char *const definitions[] = {
    "(defun sq (x) (* x x))",
    "(defun all args args)",
    "(defun two (x y) (list x y))",
    "(defun fact (n) (if (< n 2) 1 (* n (fact (- n 1)))))",
    "(defmacro keep (a) (list 'quote a))",
    "(defmacro args-of x (list 'quote x))",
    "(defmacro first-of (x) (list 'car x))",
};

TEST_F(FunctionsTest, CallsAndEvaluationKeepNothing) {
  for (const char *d : definitions) run(d);
  for (const Churn &c : calls) churn(c.text, 2000, c.result);
  EXPECT_NE(errors().find("<<lspeval() wrong parameter>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lspdefun() wrong parameters>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lspdefmacro() wrong parameters>>"), std::string::npos);
}

// A definition is pushed in front of the older ones: each keeps its own copy
// of the parameters and body, one pair for (kind . data) and one to link it,
// and a string number for every symbol or string in the copy.
TEST_F(FunctionsTest, EachDefinitionKeepsExactlyItsCopy) {
  struct Def {
    const char *text;
    int pairs, nums;
  };
  const Def defs[] = {
      {"(defun f (x) x)", 3 + 2, 2},                          // ((x) x)
      {"(defun g (a b) (list a \"s\"))", 2 + 2 + 3 + 2, 5},  // ((a b) (list a "s"))
      {"(defmacro m args 'a)", 2 + 2 + 2, 3},                // (args (quote a))
  };
  for (const Def &d : defs) {
    SCOPED_TRACE(d.text);
    run(d.text);  // the first makes the def entry of the name
    for (int i = 0; i < 200; i++) {  // 200 of each fit the area
      int16_t pairs = celfrees(), nums = nstfrees();
      run(d.text);
      ASSERT_EQ(pairs - celfrees(), d.pairs);
      ASSERT_EQ(nums - nstfrees(), d.nums);
    }
  }
  // the newest definition is the one applied
  run("(defun f (x) 'newest)");
  EXPECT_EQ(run("(f 1)"), "newest");
}

TEST_F(FunctionsTest, LoadKeepsNothingAndPutsTheStreamsBack) {
  std::string prog = file("prog.TAV",
                          "(setq l '(a \"b\" (c . d)))\r\n"
                          "(setq r (/ 1 3))\r\n"
                          "(setq s \"text\")\r\n"
                          "(sq 4)\r\n"
                          "(quote)\r\n"
                          "(list l\r\n  r s)\r\n");
  run("(defun sq (x) (* x x))");
  FILE *in = curin, *out = curout;
  churn("(load \"" + prog + "\")", 1000, "t");
  EXPECT_EQ(curin, in);
  EXPECT_EQ(curout, out);
  EXPECT_EQ(run("(list l r s)"), "((a \"b\" (c . d)) \"0.3333333333\" \"text\")");
  churn("(load \"./missing\")", 1000, "unk");
  churn("(load '(a b))", 1000, "unk");
  churn("(load)", 1000, "unk");
  EXPECT_NE(errors().find("<<lspload() can't open the file>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lspload() error file name>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lspload() too few parameters>>"), std::string::npos);
  EXPECT_EQ(curin, in);
  EXPECT_EQ(curout, out);
}

TEST_F(FunctionsTest, LoadWithEchoShowsTheLinesAndGivesTheStreamBack) {
  std::string prog = file("echo.TAV", "(setq e '(1 2))\n");
  curout = outf;
  EXPECT_EQ(run(("(load \"" + prog + "\" nil t)").c_str()), "t");
  EXPECT_NE(output().find("(setq e '(1 2))\n(1 2)"), std::string::npos) << output();
  EXPECT_EQ(curout, outf);
  curout = nullptr;
}

// A file that says bye leaves its exit code; the end of a file does not.
TEST_F(FunctionsTest, LoadKeepsAnExitCodeAndClearsTheEndOfItsFile) {
  std::string quiet = file("quiet.TAV", "'x\n");
  std::string ends = file("ends.TAV", "(bye 7)\n'never\n");
  run(("(load \"" + quiet + "\")").c_str());
  EXPECT_EQ(Estate, -1);
  run(("(load \"" + ends + "\")").c_str());
  EXPECT_EQ(Estate, 7);
  Estate = -1;
}

// The console interrupt unwinds through a load to the console driver: the
// file is closed and the input stream put back, so that interrupting more
// loads than there are file slots still leaves loading possible.
Value lspinterrupt(Value, Value *) {
  Intflag = 1;
  return NIL;
}

TEST_F(FunctionsTest, AnInterruptedLoadClosesItsFile) {
  basstd("interrupt-now", lspinterrupt);
  std::string stop = file("stop.TAV", "(interrupt-now)\n(print 'never)\n");
  std::string fine = file("fine.TAV", "(setq done 'yes)\n");
  FILE *in = curin;
  for (int i = 0; i < 100; i++) {
    bool thrown = false;
    try {
      run(("(load \"" + stop + "\")").c_str());
    } catch (Interrupt &) {
      thrown = true;
    }
    ASSERT_TRUE(thrown);
    ASSERT_EQ(curin, in);
    Evaldepth = 0;
    Lsplev = 0;
  }
  EXPECT_EQ(output().find("never"), std::string::npos);
  EXPECT_EQ(run(("(load \"" + fine + "\")").c_str()), "t");
  EXPECT_EQ(run("done"), "yes");
}

// The same for a read that is waiting at the end of its stream: the input
// stream it replaced comes back.
TEST_F(FunctionsTest, AnInterruptedReadPutsTheInputBack) {
  basstd("interrupt-now", lspinterrupt);
  FILE *other = tmpfile();
  ASSERT_NE(other, nullptr);
  curin = other;
  bool thrown = false;
  try {
    run("(read (interrupt-now))");  // slot nil: the keyboard, at its end
  } catch (Interrupt &) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(curin, other);
  curin = inf;
  fclose(other);
  Evaldepth = 0;
}

// An array is a run of count + 3 pairs, its strides list, and the text of
// its header; releasing the block gives all of it back.
TEST_F(FunctionsTest, AnArrayKeepsExactlyItsBlock) {
  struct Size {
    const char *text;
    int elements, strides;
  };
  const Size sizes[] = {
      {"(make-array)", 1, 0},
      {"(make-array 5)", 5, 1},
      {"(make-array 2 3)", 6, 2},
      {"(make-array 2 3 4 5)", 120, 4},
      {"(make-array 1 1 1 1 1 1 1 1 1 1)", 1, 8},
  };
  for (const Size &s : sizes) {
    SCOPED_TRACE(s.text);
    value(s.text);  // interns the names
    for (int i = 0; i < 200; i++) {
      int16_t pairs = celfrees(), nums = nstfrees();
      Value a = value(s.text);
      ASSERT_EQ(valtag(a), LOC);
      ASSERT_EQ(pairs - celfrees(), s.elements + 3 + s.strides);
      ASSERT_EQ(nums - nstfrees(), 1);
      celdel(valpay(a));
      ASSERT_EQ(celfrees(), pairs);
      ASSERT_EQ(nstfrees(), nums);
    }
  }
}

TEST_F(FunctionsTest, ARefusedArrayAllocatesNothing) {
  churn("(make-array 0)", 2000, "unk");
  churn("(make-array -1 5)", 2000, "unk");
  churn("(make-array 200 200)", 2000, "unk");
  churn("(make-array 181 181 181 181 181 181 181 181)", 2000, "unk");
  churn("(make-array \"3\" 'a '(1))", 2000, "unk");
  churn("(make-array 32767)", 200, "unk");  // no run that long
  EXPECT_NE(errors().find("<<lspmake-array() wrong array size>>"), std::string::npos);
  EXPECT_NE(errors().find("<<celsnew() no space>>"), std::string::npos);
}

// The strides list of the block cannot be had: the block is given back.
// Every pair is taken; then a run of four and one single pair above it are
// freed, with the allocation rover inside the run. Evaluating the dimension
// passes over the run's last pair and registers its value in the single one;
// the block takes the whole run, and the strides find no pair at all.
TEST_F(FunctionsTest, AnArrayWithoutRoomForItsStridesIsGivenBack) {
  char line[DECLINE] = "(make-array 1)";
  char *pos = line;
  int16_t depth = 0;
  Value form = dec(&pos, &depth);
  value("(make-array 1)");  // interns the names (and keeps one block)
  std::vector<int32_t> mine;
  while (celfrees() > 0) {
    int16_t l = celcons(NIL, NIL);
    ASSERT_NE(l, 0);
    mine.push_back(l);
  }
  std::sort(mine.begin(), mine.end());
  int32_t run = 0;
  for (size_t i = 0; i + 3 < mine.size() && !run; i++)
    if (mine[i + 3] == mine[i] + 6) run = mine[i];
  ASSERT_NE(run, 0);
  int32_t single = 0;
  for (int32_t l : mine)
    if (l >= run + 10) {
      single = l;
      break;
    }
  ASSERT_NE(single, 0);
  celdel(run + 4);
  ASSERT_EQ(celcons(NIL, NIL), run + 4);  // the rover now stands there
  for (int32_t l = run; l < run + 8; l += 2) celdel(l);
  celdel(single);
  int16_t nums = nstfrees();
  Value temps = NIL;
  Value r = eval(form, &temps);
  EXPECT_EQ(r, UNKNOWN);
  celfree(&temps);
  EXPECT_EQ(celfrees(), 5);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_NE(errors().find("<<celnew() no space>>"), std::string::npos) << errors();
  for (int32_t l : mine)
    if (l != single && (l < run || l >= run + 8)) celdel(l);
  celfree(&form);
}

TEST_F(FunctionsTest, ArefKeepsNothing) {
  run("(setq a (make-array 2 3))");
  churn("(aref a 1 2)", 2000, ",nil");
  churn("(setf (aref a 1 2) '(x \"y\" \"1.5\"))", 2000, "(x \"y\" \"1.5\")");
  churn("(setf (aref a 0 0) (/ 1 3))", 2000, "\"0.3333333333\"");
  churn("(aref a)",
        2000,
        "(Array (1 2) 6 \"0.3333333333\" nil nil nil nil (x \"y\" \"1.5\"))");
  churn("(aref a \"1\" \"2\")", 2000, ",(x \"y\" \"1.5\")");
  churn("(aref)", 2000, "unk");
  churn("(aref no-such-name 1)", 2000, "unk");
  churn("(aref a 30000)", 2000, "unk");
  churn("(aref (car (list 'a)) 1 0)", 2000, ",nil");
  EXPECT_NE(errors().find("<<lsparef() error parameter>>"), std::string::npos);
  EXPECT_NE(errors().find("<<lsparef() error range>>"), std::string::npos);
}

// Every location aref yields lies inside the cell area, whatever the place
// holds and whatever the indices are.
TEST_F(FunctionsTest, ArefNeverYieldsALocationOutsideTheArea) {
  const int32_t holds[] = {0, 1, 2, 5, 13990, 13998, 13999, 14000, 20000, 32767, -1, -32768};
  const int32_t indices[] = {0, 1, 7, 100, 3000, 6999, 7000, 16383, 32767, -1, -3, -7000, -32768};
  for (int32_t d : holds) {
    char set[64];
    snprintf(set, sizeof set, "(setq p %d)", (int)d);
    run(set);
    for (int32_t g : indices) {
      for (int32_t h : {0, 1, -1, 300}) {
        char text[160];
        snprintf(text, sizeof text, "(aref p %d %d)", (int)g, (int)h);
        Value r = value(text);
        if (r == UNKNOWN) continue;
        ASSERT_EQ(valtag(r), LOC) << text;
        ASSERT_GE(valpay(r), 0) << text;
        ASSERT_LT(valpay(r), celwords()) << text;
      }
    }
  }
}

const Churn printing[] = {
    {"(princ '(a \"b\" (c . d)))", "(a \"b\" (c . d))"},
    {"(princ (/ 1 3))", "\"0.3333333333\""},
    {"(prin1 \"text\")", "\"text\""},
    {"(prin1 '(1 \"x\"))", "(1 \"x\")"},
    {"(print 'sym)", "sym"},
    {"(print \"1.5\" 1)", "\"1.5\""},
    {"(terpri)", "nil"},
    {"(princ)", "nil"},
    {"(print)", "nil"},
    {"(print 'x 9)", "x"},
    {"(princ \"y\" '(not a slot))", "\"y\""},
    {"(terpri 0)", "nil"},
    {"(trace 'a) (car '(1 \"s\")) (untrace)", "t"},
    {"(trace 3) (setq v \"s\") v (untrace)", "t"},
    {"(trace 2)", "2"},
    {"(untrace)", "t"},
    {"(bye 3)", "(nil . 3)"},
    {"(bye \"text\")", "(nil . \"text\")"},
    {"(bye)", "(nil . 0)"},
    {"(loop (bye '(a \"b\")))", "(a \"b\")"},
};

TEST_F(FunctionsTest, PrintingTraceAndByeKeepNothing) {
  for (const Churn &c : printing) churn(c.text, 2000, c.result);
  // where one form's output meets the next: princ quotes, prin1 does not
  for (const char *seam : {"(c . d))\"0.3333333333\"", "\"0.3333333333\"text",
                           "text(1 \"x\")", "(1 \"x\")sym\n", "sym\n1.5\n"})
    EXPECT_NE(output().find(seam), std::string::npos) << seam;
  EXPECT_NE(errors().find("<<lftget() wrong file appointment>>"), std::string::npos);
  EXPECT_EQ(Lsptrc, 0);
}

TEST_F(FunctionsTest, ReadKeepsNothing) {
  // enough lines for every turn of each churn, then the end of the input
  for (int i = 0; i < 2 * 2001; i++) fputs("(a \"b\" '1 (c . d)) dropped\n", inf);
  for (int i = 0; i < 2001; i++) fputs("(x\n  \"y\")\n", inf);
  rewind(inf);
  churn("(read)", 2000, "(a \"b\" (quote 1) (c . d))");
  churn("(read 0)", 2000, "(a \"b\" (quote 1) (c . d))");
  churn("(read)", 2000, "(x \"y\")");
  churn("(read)", 2000, "nil");  // the input has ended
  EXPECT_EQ(curin, inf);
}

}  // namespace
