// evalquick_test.cpp - the evaluator's inline steps against their twins:
// evalvarquick answers as the general lookup does for every name and level
// and declines, changing nothing, inside a window of pairs; a builtin's
// quick call leaves every word as its handler and the release of its
// temporaries leave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lisp.h"
#include "lisp/evalpriv.h"

namespace {

using std::string;

// every word, the rover and the counts: what a lookup must leave as it was
string state() {
  string s;
  for (int32_t i = 0; i < celwords(); i++) s += std::to_string(*celword(i)) + ',';
  return s + " rover " + std::to_string(celrover()) + " frees " + std::to_string(celfrees()) +
         " nums " + std::to_string(nstfrees());
}

// the general lookup evalvar falls back to
Value *generalvar(int32_t name) { return lstlevptr(mknum(Lsplev), lstget(Keyval, hshget(name))); }

class EvalVarQuick : public tavlisp::LispTest {};

// hshquick, the inline door to a name's definition list, against its
// general twin hshdefptr: it answers only for a number that remembers its
// slot, then with the very word hshdefptr gives, and changes nothing.
TEST_F(EvalVarQuick, HshquickAnswersAsHshdefptrOrDeclines) {
  run("(setq a 1) (defun f (x) x) (f 2)");
  const char *names[] = {"a", "f", "x", "car", "never-seen"};
  int answered = 0;
  for (const char *n : names) {
    SCOPED_TRACE(n);
    int32_t s = nstmake(n);
    ASSERT_NE(s, 0);
    for (int round = 0; round < 2; round++) {
      string before = state() + " slots " + std::to_string(hshfrees());
      Value *q = hshquick(s);
      EXPECT_EQ(state() + " slots " + std::to_string(hshfrees()), before);  // it only reads
      Value *g = hshdefptr(s);  // the general routine, which leaves the slot remembered
      if (q) {
        EXPECT_EQ(q, g);
        answered++;
      } else {
        EXPECT_EQ(round, 0) << "still declines once the general lookup has run";
      }
    }
    nstfree(s);
  }
  EXPECT_EQ(answered, 5);  // each name answered inline on its second round
}

TEST_F(EvalVarQuick, AnswersAsTheGeneralLookupForEveryNameAndLevel) {
  // bindings at level 0, bindings left at levels 1 and 2 by calls, a name
  // that is only a function, one never bound, one bound and then rebound
  run("(setq a 1) (setq s \"text\") (setq l '(1 (2 3))) (setq a 4)");
  run("(defun f (x) (g x)) (defun g (y) y) (f 5) (f '(6 7))");
  const char *names[] = {"a", "s", "l", "x", "y", "f", "zz", "nil"};
  int quickanswers = 0;
  for (int16_t level = 0; level <= 3; level++) {
    Lsplev = level;
    for (const char *n : names) {
      SCOPED_TRACE(string(n) + " at level " + std::to_string(level));
      int32_t s = nstmake(n);
      ASSERT_NE(s, 0);
      // the general lookup first: it leaves the slot with the string
      // number, as the evaluator's first lookup of a name read does
      Value *g = generalvar(s);
      string before = state();
      Value *w = nullptr;
      Quick q = evalvarquick(s, NOWINDOW, &w);
      EXPECT_EQ(state(), before);  // it only reads
      if (q == QDONE) {
        EXPECT_EQ(w, g);
      } else if (q == QABSENT) {
        EXPECT_EQ(g, nullptr);
      }
      if (q != QDECLINED) quickanswers++;
      nstfree(s);
    }
  }
  Lsplev = 0;
  // the names with a slot are answered inline: the comparison saw both
  EXPECT_GT(quickanswers, 20);
}

TEST_F(EvalVarQuick, DeclinesWhenItsPathMeetsTheWindow) {
  run("(setq a 1) (defun f (x) x) (f 2)");
  struct Case {
    const char *name;
    int16_t level;
  } cases[] = {{"a", 0}, {"x", 1}, {"x", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lsplev = c.level;
    int32_t s = nstmake(c.name);
    generalvar(s);
    string before = state();
    Value *w = nullptr;
    // every pair of the area is in the window: any pair on the way is met
    PairWindow all{2, (uint32_t)celwords()};
    EXPECT_EQ(evalvarquick(s, all, &w), QDECLINED);
    EXPECT_EQ(state(), before);
    nstfree(s);
  }
  Lsplev = 0;
}

// The call (head args...) read from text, its builtin's number found as the
// evaluator finds it.
struct Call {
  Value form;
  int32_t number;
};

class BuiltinQuick : public tavlisp::LispTest {
 public:
  Call read(const char *text) {
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    char *pos = line;
    int16_t depth = 0;
    Value form = dec(&pos, &depth);
    // each name looked up once, as the evaluator's general lookup leaves it
    for (Value a = *lstcdrptr(form); islist(a); a = *lstcdrptr(a))
      if (valtag(*lstcarptr(a)) == SYMBOL) hshget(valstr(*lstcarptr(a)));
    Value defs = lstget(Keydef, hshget(valstr(*lstcarptr(form))));
    Value data = *lstcdrptr(*lstcarptr(defs));
    return {form, valpay(data)};
  }

  // the result printed and the whole state after the call and the release
  // of what it made, by the quick form (or its handler when it declines)
  string after(const char *setup, const char *text, bool quick, Quick *taken) {
    start(tavlisp::LispSizes{});
    run(setup);
    Call c = read(text);
    Value temps = NIL, r = NIL;
    *taken = QDECLINED;
    const Builtin &b = Bastable[c.number];
    if (quick) *taken = evalbuiltinquick(b.quick, *lstcdrptr(c.form), &r);
    if (*taken != QDONE) r = b.handler(*lstcdrptr(c.form), &temps);
    string s = tavlisp::printed(r) + " " ;
    celfree(&r);
    celfree(&temps);
    celfree(&c.form);
    s += state() + "\n" + errors();
    stop();
    return s;
  }
};

TEST_F(BuiltinQuick, LeavesTheStateItsHandlerLeaves) {
  stop();
  const char *setup = "(setq a 5) (setq b 7) (setq s \"x\") (defun f (n) n) (f 9)";
  const char *calls[] = {"(+ a 1)", "(- b)",  "(* a b 2)", "(1+ a)", "(< a b)",
                         "(= a 5)", "(+ n 1)", "(+ zz 1)", "(+ s 1)", "(+ '(1) 2)"};
  int done = 0;
  for (const char *c : calls) {
    SCOPED_TRACE(c);
    Quick taken;
    string general = after(setup, c, false, &taken);
    string fast = after(setup, c, true, &taken);
    EXPECT_EQ(fast, general);
    if (taken == QDONE) done++;
  }
  // most of them are taken by the quick form: both twins were compared
  EXPECT_GE(done, 6);
  start(tavlisp::LispSizes{});
}

}  // namespace
