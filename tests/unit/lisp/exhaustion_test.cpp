// exhaustion_test.cpp - workloads that fill each area of a small interpreter:
// long lists, many and long strings, many names, deep recursion. Each failed
// creation is reported as designed, the interpreter keeps answering, and
// once the workload's values are released the free counts are back.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "lisp.h"

namespace {

using tavtest::report;

class Exhaustion : public tavlisp::LispTest {
 public:
  void SetUp() override {}  // each test chooses its sizes

  // the reports written since the last call
  std::string reports() {
    std::string all = errors();
    std::string r = all.substr(seen);
    seen = all.size();
    return r;
  }

 protected:
  size_t seen = 0;
};

struct Workload {
  const char *name;
  tavlisp::LispSizes sizes;
  const char *setup;    // leaves its bindings, so later runs start alike
  const char *fill;     // runs the area out
  const char *report;   // the report of the failed creations
  const char *release;  // lets go of what fill kept
};

// lists of thousands of pairs in an area of 800; strings by the hundred
// with 300 numbers; texts doubled past a half of 2048 bytes
const Workload workloads[] = {
    {"long list", {800, 4000, 20000, 3000}, "(setq l nil) (setq i 0)",
     "(while (< i 2000) (setq l (cons i l)) (setq i (+ i 1)))",
     "\n<<celnew() no space>>\n", "(setq l nil) (setq i 0)"},
    {"many strings", {7000, 300, 20000, 3000}, "(setq l nil) (setq i 0)",
     "(while (< i 400) (setq l (cons (strcat \"s\" \"t\") l)) (setq i (+ i 1)))",
     "\n<<nstnew() no space for new string>>\n", "(setq l nil) (setq i 0)"},
    {"long string", {7000, 4000, 2048, 3000}, "(setq s \"ab\") (setq i 0)",
     "(while (< i 12) (setq s (strcat s s)) (setq i (+ i 1)))",
     "\n<<nstnew() no space for new string>>\n", "(setq s \"ab\") (setq i 0)"},
    {"long strings in a list", {7000, 4000, 2048, 3000}, "(setq l nil) (setq i 0)",
     "(while (< i 100) (setq l (cons (strmid \"abcdefghijklmnopqrstuvwxyz0123456789\" 0 36) l)) "
     "(setq i (+ i 1)))",
     "\n<<nstnew() no space for new string>>\n", "(setq l nil) (setq i 0)"},
    {"array larger than the area", {800, 4000, 20000, 3000}, "(setq a nil)",
     "(setq a (make-array 40 40))", "\n<<celsnew() no space>>\n", "(setq a nil)"},
};

TEST_F(Exhaustion, FailuresReportedAndTheAreasComeBack) {
  for (const Workload &w : workloads) {
    SCOPED_TRACE(w.name);
    start(w.sizes);
    seen = 0;
    run(w.setup);
    int16_t pairs = celfrees(), nums = nstfrees();
    reports();
    run(w.fill);
    std::string r = reports();
    EXPECT_NE(r.find(w.report), std::string::npos) << r.substr(0, 400);
    EXPECT_EQ(run("(+ 1 2)"), "3");
    EXPECT_EQ(run("(car (list 'a 'b))"), "a");
    run(w.release);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
    // and the same workload fails the same way again
    run(w.fill);
    EXPECT_NE(reports().find(w.report), std::string::npos);
    run(w.release);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
    stop();
  }
}

// Names are kept by the hash table for good; once it is full a new name is
// reported, old names still work, and repeating the workload keeps nothing.
TEST_F(Exhaustion, NamesFillTheHashTable) {
  start({7000, 4000, 20000, 260});
  run("(setq i 0)");
  reports();
  const char *fill =
      "(while (< i 200) (set (strcat \"n\" (convert i 'str)) i) (setq i (+ i 1))) (setq i 0)";
  run(fill);
  EXPECT_NE(reports().find("\n<<hshval() no space for name>>\n"), std::string::npos);
  EXPECT_EQ(hshfrees(), 0);
  EXPECT_EQ(run("n3"), "3");
  EXPECT_EQ(run("(cons 1 2)"), "(1 . 2)");
  int16_t pairs = celfrees(), nums = nstfrees();
  run(fill);
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

// A runaway recursion stops at the evaluation depth limit with its report;
// a recursion that binds a parameter at every level runs the cell area out
// first. After either the level is back at 0 and the binding recursion
// reaches exactly the depth it reached before, with the same free counts.
TEST_F(Exhaustion, DeepRecursionStopsAndRecovers) {
  tavtest::onstack(1024ul * 1024 * 1024, [&] {
    start({8000, 4000, 20000, 3000});
    run("(defun f (n) (if (= n 0) 0 (+ 1 (f (- n 1)))))");
    run("(defun g () (g))");
    EXPECT_EQ(run("(f 500)"), "500");
    const std::string reached = run("(f 5000)");
    EXPECT_NE(reports().find("\n<<celnew() no space>>\n"), std::string::npos);
    EXPECT_LT(std::stoi(reached), 5000);
    EXPECT_GT(std::stoi(reached), 500);
    int16_t pairs = celfrees(), nums = nstfrees();
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE(round);
      run("(g)");
      EXPECT_NE(reports().find("\n<<eval() evaluation too deep>>\n"), std::string::npos);
      EXPECT_EQ(Lsplev, 0);
      EXPECT_EQ(Evaldepth, 0);
      EXPECT_EQ(run("(f 5000)"), reached);
      EXPECT_EQ(Lsplev, 0);
      EXPECT_EQ(celfrees(), pairs);
      EXPECT_EQ(nstfrees(), nums);
      EXPECT_EQ(run("(f 300)"), "300");
    }
    stop();
  });
}

}  // namespace
