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
  // of the given size, with or without the quick forms (lists: the quick
  // hand-over of names' list values instead)
  string after(const char *program, int16_t pairs, bool quick, bool lists = false) {
    tavlisp::LispSizes sizes;
    sizes.pairs = pairs;
    start(sizes);
    EvalQuick kept[BASMAX];
    for (int i = 0; i < BASMAX; i++) kept[i] = Originals[i] = Bastable[i].quick;
    for (int i = 0; i < BASMAX && !lists; i++)
      if (Bastable[i].quick) Bastable[i].quick = quick ? Shims[i] : nullptr;
    Evalquicklists = quick || !lists;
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
    for (int i = 0; i < BASMAX; i++) Bastable[i].quick = kept[i];
    Evalquicklists = true;
    stop();
    return s;
  }

  // the two runs of a program, compared
  void same(const char *text, int16_t pairs, bool lists) {
    string slow = after(text, pairs, false, lists);
    Quickcalls = 0;
    string quick = after(text, pairs, true, lists);
    size_t at = 0;
    while (at < quick.size() && at < slow.size() && quick[at] == slow[at]) at++;
    size_t from = at > 80 ? at - 80 : 0;
    EXPECT_EQ(quick.size(), at) << "first difference: quick ..." << quick.substr(from, 160)
                                << "\nwithout ..." << slow.substr(from, 160);
    EXPECT_EQ(slow.size(), at);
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
    same(p.text, p.pairs, false);
    EXPECT_GT(Quickcalls, 0);
  }
}

// Programs whose names hold lists, handed over with and without the first
// copy left out: lists of numbers and of pairs, trees the quick look leaves
// to the copy, free pairs ahead of the rover written by number, copies that
// run out of pairs, and the rover wrapping round a small area.
const Program listprograms[] = {
    {"lists of numbers and of pairs", 7000,
     "(defun entry (x) (cons x (* x x)))\n(setq l nil i 0)\n(while (< i 60) (setq l (cons i l)) "
     "(setq i (1+ i)))\n(setq r (reverse l))\n(setq a (mapcar 'entry r))\n(list (length l) (car "
     "r) (assoc 7 a) (cdr (assoc 59 a)))\n(setq d '(1 (2 (3 (4 . 5))) . 6))\nd\n(list d d)"},
    {"trees the quick look leaves", 7000,
     "(setq deep '((((((((((((((((((((1)))))))))))))))))))))\n(list deep)\n(setq mixed '(1 \"two\" "
     "3 four (5 \"six\")))\n(list mixed (car mixed))\n(setq tail '(1 2 . \"end\"))\n(list tail)"},
    {"free pairs written by number ahead of the rover", 7000,
     "(setq l (list 1 2 3))\n(setq b (convert (locar 'l) 'nmb))\n(setq i 2000)\n(while (< i "
     "2400) (locset (+ b (* 2 i) 1) 7) (setq i (+ i 37)))\n(setq i 2405)\n(while (< i 2800) "
     "(locset (+ b (* 2 i)) 5) (setq i (+ i 41)))\n(setq m (list 1 2 3 4 5 6 7 8 9 10 11 12))\n"
     "(setq k 0)\n(while (< k 400) (setq k (+ k (length m))))\n(state 'cel 'free)"},
    {"free pairs written by number met by the rover", 7000,
     // cdr words written far ahead, then a list handed over again and
     // again until the rover has passed them
     "(setq m (list 1 2 3 4 5 6 7 8 9 10 11 12))\n(setq b (convert (locar 'm) 'nmb))\n(setq k "
     "0)\n(while (< k 100) (locset (+ b (* 2 (+ 3000 (* 2 k))) 1) 7) (setq k (1+ k)))\n(setq k "
     "0)\n(while (< k 200) (length m) (setq k (1+ k)))\n(state 'cel 'free)"},
    {"copies that run out of pairs", 1000,
     // each call copies the list twice more, until a copy fails and the
     // count with it
     "(setq l '(0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 "
     "29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 "
     "58 59))\n"
     "(defun copies (n) (cond ((> n 0) (setq c (list l l)) (copies (- n 1)))))\n(copies 8)\n"
     "(state 'cel 'free)"},
    {"the rover wrapping round a small area", 1000,
     "(setq l '(0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 "
     "29 30 31 32 33 34 35 36 37 38 39))\n(setq j 0)\n(while (< j 40) (length l) (setq j (1+ "
     "j)))\n(list j (car l) (state 'cel 'free))"},
};

TEST_F(QuickForms, ListValuesLeaveTheStateTheTwoCopiesLeave) {
  for (const Program &p : listprograms) {
    SCOPED_TRACE(p.name);
    same(p.text, p.pairs, true);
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
    if (Bastable[i].quick == quickplus) plus = i;
  ASSERT_GE(plus, 0);
  Bastable[plus].quick = countedplus;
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
  Bastable[plus].quick = quickplus;
  stop();
}

}  // namespace
