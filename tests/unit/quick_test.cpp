// quick_test.cpp - the quick forms of builtins leave the interpreter exactly
// as the builtins themselves would: each program runs twice, with the quick
// forms and without them, and every cell word, the rover, the free counts,
// every string, the output and the reports must be the same.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <string>

#include "builtins/builtins.h"
#include "lisp.h"

namespace {

using std::string;

// everything a program could tell apart, as one text
string snapshot(tavlisp::LispTest &t) {
  string s;
  char line[64];
  for (int32_t i = 0; i < celwords(); i++) {
    if (*celword(i) == 0) continue;
    snprintf(line, sizeof line, "w%d=%d ", (int)i, (int)*celword(i));
    s += line;
  }
  snprintf(line, sizeof line, "\nrover %d frees %d nums %d nrover %d\n", (int)celrover(),
           (int)celfrees(), (int)nstfrees(), (int)nstrover());
  s += line;
  for (int32_t n = 0; n < nstsize(); n++) {
    if (!nstused(n)) continue;
    const uint8_t *p = nstptr(n);
    snprintf(line, sizeof line, "s%d:", (int)n);
    s += line;
    s.append((const char *)p, (size_t)nstlen(n));
    s += ' ';
  }
  s += "\nout: " + t.output() + "\nerr: " + t.errors();
  return s;
}

// every quick form counted as it runs, so that a comparison can tell that
// the quick forms were taken at all
EvalQuick Originals[BASMAX];
long Quickcalls = 0;

template <int I>
Value counted(const Value *v, int n) {
  Quickcalls++;
  return Originals[I](v, n);
}

template <int... I>
constexpr std::array<EvalQuick, sizeof...(I)> shims(std::integer_sequence<int, I...>) {
  return {counted<I>...};
}
const std::array<EvalQuick, BASMAX> Shims = shims(std::make_integer_sequence<int, BASMAX>{});

class QuickForms : public tavlisp::LispTest {
 public:
  void SetUp() override {}

  // the program's results and the whole state after it, in an interpreter
  // of the given size, with or without the quick forms
  string after(const char *program, int16_t pairs, bool quick) {
    tavlisp::LispSizes sizes;
    sizes.pairs = pairs;
    start(sizes);
    EvalQuick kept[BASMAX];
    std::memcpy(kept, Evalquick, sizeof kept);
    std::memcpy(Originals, Evalquick, sizeof Originals);
    for (int i = 0; i < BASMAX; i++)
      if (Evalquick[i]) Evalquick[i] = quick ? Shims[i] : nullptr;
    string results;
    // one form per run, so that each leaves its bindings as the top level does
    const char *p = program;
    while (*p) {
      const char *end = std::strchr(p, '\n');
      string form(p, end ? (size_t)(end - p) : std::strlen(p));
      results += run(form.c_str()) + "\n";
      p = end ? end + 1 : p + form.size();
    }
    string s = results + snapshot(*this);
    std::memcpy(Evalquick, kept, sizeof kept);
    stop();
    return s;
  }
};

struct Program {
  const char *name;
  int16_t pairs;
  const char *text;
};

const Program programs[] = {
    {"recursion", 7000,
     "(defun f (n) (if (< n 2) n (+ (f (- n 1)) (f (- n 2)))))\n(f 12)\n(f 5)"},
    {"three arguments", 7000,
     "(defun tak (x y z) (if (< y x) (let ((a (tak (- x 1) y z)) (b (tak (- y 1) z x)) (c (tak "
     "(- z 1) x y))) (tak a b c)) z))\n(tak 8 4 2)"},
    {"every builtin with a quick form", 7000,
     "(setq a 7 b -3)\n(list (+ a b) (- a b) (* a b) (1+ a) (1- b) (< a b) (<= a a) (= a 7) (>= b "
     "a) (> a b) (/= a b))\n(list (+) (- a) (* a) (< a) (= b))"},
    {"what the quick forms leave to the builtins", 7000,
     "(setq big 100000000 s \"2.5\")\n(list (+ big big) (- 0 big big) (* big 3) (+ s 1) (< 1 2 "
     "3) (< 3 2 x) (1+ 1 2) (1- s) (- 'q 1) (+ nil t) (<) (+ 1 2 3 4))"},
    {"names at other levels", 7000,
     "(defun g (x) (let ((y (+ x 1))) (let ((x (* y 2))) (- x y))))\n(g 4)\n(setq x 1)\n(g x)\n(+ "
     "x unbound)"},
    {"free pairs written by number ahead of the rover", 7000,
     // the cdr of every tenth pair far ahead written, then the car of some:
     // the loop's rover must reach them after the writing is done
     "(setq l (list 1 2 3))\n(setq b (convert (locar 'l) 'nmb))\n(setq i 2000)\n(while (< i "
     "4000) (locset (+ b (* 2 i) 1) 7) (setq i (+ i 10)))\n(setq i 4205)\n(while (< i 4400) "
     "(locset (+ b (* 2 i)) 5) (setq i (+ i 10)))\n(setq k 0)\n(while (< k 1000) (setq k (+ k "
     "1)))\n(state 'cel 'free)"},
    {"no space in the middle of a call", 900,
     "(defun h (n) (if (< n 1) 0 (+ 1 (h (- n 1)))))\n(h 200)\n(state 'cel 'free)\n(h 3)"},
    {"a small area wrapping round", 1000,
     "(setq j 0)\n(while (< j 500) (setq j (+ j 1)))\n(list j (state 'cel 'free))"},
};

TEST_F(QuickForms, LeaveTheStateTheBuiltinsLeave) {
  for (const Program &p : programs) {
    SCOPED_TRACE(p.name);
    string slow = after(p.text, p.pairs, false);
    Quickcalls = 0;
    string quick = after(p.text, p.pairs, true);
    size_t at = 0;
    while (at < quick.size() && at < slow.size() && quick[at] == slow[at]) at++;
    size_t from = at > 80 ? at - 80 : 0;
    EXPECT_EQ(quick.size(), at) << "first difference: quick ..." << quick.substr(from, 160)
                                << "\nwithout ..." << slow.substr(from, 160);
    EXPECT_EQ(slow.size(), at);
    EXPECT_GT(Quickcalls, 0);
  }
}

// the comparison above is only worth something if the quick forms run
int Pluscalls = 0;
Value countedplus(const Value *v, int n) {
  Pluscalls++;
  return quickplus(v, n);
}

TEST_F(QuickForms, RunForNumbersAndNamesOfNumbers) {
  start(tavlisp::LispSizes{});
  int plus = -1;
  for (int i = 0; i < BASMAX; i++)
    if (Evalquick[i] == quickplus) plus = i;
  ASSERT_GE(plus, 0);
  Evalquick[plus] = countedplus;
  Pluscalls = 0;
  // a name read just now is looked up the general way once, which lets
  // its number remember its slot; a function's body is read once
  EXPECT_EQ(run("(defun p1 (y) (+ 1 y))"), "p1");
  EXPECT_EQ(run("(p1 4)"), "5");
  int first = Pluscalls;
  EXPECT_EQ(run("(p1 5)"), "6");
  EXPECT_EQ(Pluscalls, first + 1);
  EXPECT_EQ(run("(p1 '(2))"), "1");  // a list argument: the builtin's own way
  EXPECT_EQ(Pluscalls, first + 1);
  Evalquick[plus] = quickplus;
  stop();
}

}  // namespace
