// eval_test.cpp - the evaluator with hand-made definitions: lambda and macro
// application, dynamic scope by level, evalargs, places, traces, unknown
// kinds, the depth guard, and that no evaluation keeps pairs or strings.
#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "main/table.h"

#include <gtest/gtest.h>

#include "lisp.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using std::string;

// ---- builtins the fixture adds to the registry --------------------------------

int Counted = 0;    // calls of (count)
string Argsseen;    // what (targs ...) got from evalargs

string show(Value v) { return tavlisp::printed(v); }

// (count): how many times it has been called, this call included
Value lspcount(Value, Value *) { return mknum(++Counted); }

// (targs ...): the count evalargs yields and all eight entries it leaves
Value lsptargs(Value args, Value *temps) {
  Value out[8];
  for (Value &o : out) o = mknum(99);  // every entry must be overwritten
  int16_t n = evalargs(out, args, temps);
  Argsseen = std::to_string(n) + ":";
  for (Value v : out) Argsseen.append(" ").append(show(v));
  return mknum(n);
}

// (tlist a ...): a new list of the values, for building macro expansions
Value lsptlist(Value args, Value *temps) {
  Value all = NIL;
  Value *tail = &all;
  for (; islist(args); args = *lstcdrptr(args)) {
    Value cell = lstcons(celdup(eval(*lstcarptr(args), temps)), NIL);
    if (!islist(cell)) break;
    *tail = cell;
    tail = lstcdrptr(cell);
  }
  return all;
}

// (tcar x): a copy of the first element of x's value
Value lsptcar(Value args, Value *temps) {
  Value v = eval(islist(args) ? *lstcarptr(args) : NIL, temps);
  return islist(v) ? celdup(*lstcarptr(v)) : NIL;
}

string filetext(FILE *f) { return tavlisp::alltext(f); }

size_t occurrences(const string &text, const string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// ---- the fixture: the areas made as start-up makes them -----------------------

class EvalTest : public tavlisp::LispTest {
 public:
  void SetUp() override {
    LispTest::SetUp();
    basstd("count", lspcount);
    basstd("targs", lsptargs);
    basstd("tlist", lsptlist);
    basstd("tcar", lsptcar);
    Counted = 0;
    Argsseen.clear();
  }

  // one form read from text as the reader reads a console line
  Value readform(const char *text) {
    char line[DECLINE];
    snprintf(line, sizeof line, "%s", text);
    char *pos = line;
    int16_t depth = 0;
    Value v = dec(&pos, &depth);
    EXPECT_EQ(depth, 0) << text;
    return v;
  }

  // stores (kind . data) as the newest definition of a name, data read from text
  void define(const char *name, Value kind, const char *data) {
    Value d = readform(data);
    int16_t s = nstmake(name);
    Value *defs = lstslot(Keydef, hshdefptr(s));
    ASSERT_NE(lstpush(lstcons(kind, d), defs), nullptr);
    nstfree(s);
  }

  // one form evaluated as the top level does, its printed result given back
  string evaltext(const char *text) { return run(text); }
  // the same, twice: the second run must keep no pairs or string numbers
  string evalsame(const char *text) { return runsame(text); }
  string traces() { return output(); }
};

// ---- lambdas ----------------------------------------------------------------

TEST_F(EvalTest, MissingArgumentBindsNil) {
  define("f", Keylam, "((x y) y)");
  // y is bound to nil, not left unbound (which would read as unk)
  EXPECT_EQ(evalsame("(f 1)"), "nil");
  EXPECT_EQ(evalsame("(f 1 2)"), "2");
  EXPECT_EQ(Lsplev, 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, SurplusArgumentsAreNotEvaluated) {
  define("f", Keylam, "((x y) x)");
  EXPECT_EQ(evaltext("(f 1 2 (count))"), "1");
  EXPECT_EQ(evaltext("(f (count) (count) (count) (count))"), "1");
  EXPECT_EQ(Counted, 2);
  EXPECT_EQ(evalsame("(f 1 2 (count))"), "1");
  EXPECT_EQ(Counted, 2);
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, ParametersThatAreNotNamesTakeNoArgument) {
  define("f", Keylam, "((x 7 (z) y) y)");
  EXPECT_EQ(evalsame("(f 1 2)"), "2");
  // a string parameter names its variable like a symbol
  define("g", Keylam, "((\"a\" b) a)");
  EXPECT_EQ(evalsame("(g 4 5)"), "4");
}

TEST_F(EvalTest, SingleSymbolParameterGetsTheListOfValues) {
  define("g", Keylam, "(args args)");
  EXPECT_EQ(evaltext("(g 1 (count) 'x)"), "(1 1 x)");
  EXPECT_EQ(Counted, 1);
  EXPECT_EQ(evalsame("(g)"), "nil");
  EXPECT_EQ(evalsame("(g '(a b) \"s\")"), "((a b) \"s\")");
}

TEST_F(EvalTest, BodyFormsRunInOrderAndTheLastGivesTheValue) {
  define("f", Keylam, "((x) (count) (count) x)");
  EXPECT_EQ(evaltext("(f 'done)"), "done");
  EXPECT_EQ(Counted, 2);
  define("nobody", Keylam, "((x))");
  EXPECT_EQ(evaltext("(nobody (count))"), "nil");
  EXPECT_EQ(Counted, 3);  // the argument is evaluated all the same
  EXPECT_EQ(evalsame("(f 'done)"), "done");
  EXPECT_EQ(evalsame("(nobody 'x)"), "nil");
}

TEST_F(EvalTest, ArgumentsAreEvaluatedAtTheCallersLevel) {
  define("f", Keylam, "((x y) y)");
  // x is bound at level 1 before y's argument x is evaluated at level 0
  EXPECT_EQ(evaltext("(f 1 x)"), "unk");
  EXPECT_EQ(evaltext("x"), "unk");
}

// ---- dynamic scope by level ---------------------------------------------------

TEST_F(EvalTest, BindingsStayVisibleAtTheirLevel) {
  define("f", Keylam, "((x) x)");
  define("h", Keylam, "(nil x)");
  EXPECT_EQ(evaltext("(f 5)"), "5");
  EXPECT_EQ(evaltext("(h)"), "5");   // h runs at level 1, where x is 5
  EXPECT_EQ(evaltext("x"), "unk");   // nothing at level 0
  EXPECT_EQ(Lsplev, 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, TheFirstBindingAtTheLevelOrBelowIsSeen) {
  define("f", Keylam, "((x) x)");
  define("h", Keylam, "(nil x)");
  define("hh", Keylam, "(nil (h))");
  define("k", Keylam, "((x) (h))");
  define("g2", Keylam, "((y) (f y))");
  EXPECT_EQ(evaltext("(k 7)"), "7");    // h at level 2 sees x of level 1
  EXPECT_EQ(evaltext("(h)"), "7");
  EXPECT_EQ(evaltext("(g2 9)"), "9");   // f binds x at level 2
  EXPECT_EQ(evaltext("(h)"), "7");      // level 1 ignores the deeper binding
  EXPECT_EQ(evaltext("(hh)"), "9");     // level 2 sees it
  EXPECT_EQ(evaltext("(f 1)"), "1");    // a new binding at level 1 drops it
  EXPECT_EQ(evaltext("(hh)"), "1");
  EXPECT_EQ(Lsplev, 0);
  EXPECT_EQ(evalsame("(k 7)"), "7");
  EXPECT_EQ(evalsame("(g2 9)"), "9");
  EXPECT_EQ(evalsame("(hh)"), "9");
}

TEST_F(EvalTest, ABindingOwnsItsValue) {
  define("f", Keylam, "((x) x)");
  define("h", Keylam, "(nil x)");
  EXPECT_EQ(evaltext("(f '(a \"b\" (c)))"), "(a \"b\" (c))");
  // the caller released its result; the binding still reads whole
  EXPECT_EQ(evaltext("(h)"), "(a \"b\" (c))");
  EXPECT_EQ(evalsame("(h)"), "(a \"b\" (c))");
}

TEST_F(EvalTest, RebindingAtTheSameLevelKeepsNothing) {
  define("f", Keylam, "((x) x)");
  evaltext("(f '(a b c d e f))");
  int16_t pairs = celfrees(), nums = nstfrees();
  for (int i = 0; i < 50; i++) EXPECT_EQ(evaltext("(f '(a b c d e f))"), "(a b c d e f)");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
}

// ---- macros -----------------------------------------------------------------

TEST_F(EvalTest, MacroExpansionIsEvaluatedAgain) {
  // (list 'car x) with x bound to the unevaluated argument '(1 2)
  define("m", Keymcr, "((x) (tlist 'tcar x))");
  EXPECT_EQ(evalsame("(m '(1 2))"), "1");
  EXPECT_EQ(Lsplev, 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, MacroParametersAreNotEvaluated) {
  define("m", Keymcr, "((x) x)");
  // x is the form (count); the expansion is that form, evaluated once
  EXPECT_EQ(evaltext("(m (count))"), "1");
  EXPECT_EQ(Counted, 1);
  EXPECT_EQ(evaltext("(m (count) (count))"), "2");
  EXPECT_EQ(Counted, 2);
  EXPECT_EQ(evalsame("(m (count))"), "4");
}

TEST_F(EvalTest, MacroExpansionSeesTheParameters) {
  define("m", Keymcr, "((x) 'x)");
  // the expansion is the symbol x, evaluated at the macro's level
  EXPECT_EQ(evalsame("(m (a b))"), "(a b)");
  EXPECT_EQ(evaltext("x"), "unk");
}

TEST_F(EvalTest, MacroWithASingleParameterGetsTheArgumentForms) {
  define("m", Keymcr, "(args (tlist 'quote args))");
  EXPECT_EQ(evalsame("(m a (b c) (count))"), "(a (b c) (count))");
  EXPECT_EQ(Counted, 0);
}

TEST_F(EvalTest, MacroValueIsTheLastExpansion) {
  define("m", Keymcr, "((x 5 y) '(count) '(tlist x y))");
  EXPECT_EQ(evaltext("(m a b)"), "(a b)");
  EXPECT_EQ(Counted, 1);
  define("empty", Keymcr, "((x))");
  EXPECT_EQ(evaltext("(empty (count))"), "nil");
  EXPECT_EQ(Counted, 1);
  EXPECT_EQ(evalsame("(m a b)"), "(a b)");
}

// ---- calls --------------------------------------------------------------------

TEST_F(EvalTest, AStringNamesAFunction) {
  define("f", Keylam, "((x) x)");
  EXPECT_EQ(evalsame("(\"f\" 3)"), "3");
  EXPECT_EQ(evalsame("(\"quote\" x)"), "x");
}

TEST_F(EvalTest, TheNewestDefinitionIsApplied) {
  define("f", Keylam, "((x) 'old)");
  define("f", Keylam, "((x) 'new)");
  EXPECT_EQ(evaltext("(f 1)"), "new");
  // a lambda in front of a builtin hides it
  define("quote", Keylam, "((x) (count))");
  EXPECT_EQ(evaltext("(quote a)"), "1");
}

TEST_F(EvalTest, HeadsThatNameNothingAreWrongNames) {
  const char *forms[] = {"(1 2)", "((quote f) 1)", "(nil)", "(t)", "(unk 1)"};
  for (const char *form : forms) {
    SCOPED_TRACE(form);
    long before = (long)errors().size();
    EXPECT_EQ(evalsame(form), "unk");
    EXPECT_EQ(occurrences(errors().substr((size_t)before), "\n<<eval() wrong name>>\n"), 2u);
  }
}

struct UnknownKind {
  const char *what;
  Value kind;
  const char *data;
};

TEST_F(EvalTest, UnknownKindsAreUndefined) {
  const UnknownKind kinds[] = {
      {"a kind that is no kind key", mknum(999), "(nil 1)"},
      {"a kind that is unk", UNKNOWN, "(nil 1)"},
      {"std with a symbol", Keystd, "x"},
      {"std with a negative number", Keystd, "-1"},
      {"std past the registered builtins", Keystd, "200"},
      {"std at the registry count", Keystd, "179"},
  };
  ASSERT_EQ(Bascount, 179);  // 175 builtins and the fixture's four
  for (const UnknownKind &k : kinds) {
    SCOPED_TRACE(k.what);
    define("u", k.kind, k.data);
    long before = (long)errors().size();
    EXPECT_EQ(evaltext("(u (count))"), "unk");
    EXPECT_EQ(errors().substr((size_t)before), "\n<<eval() undefined>>\n");
    EXPECT_EQ(evalsame("(u)"), "unk");
  }
  EXPECT_EQ(Counted, 0);  // nothing applied, no argument evaluated
}

TEST_F(EvalTest, StdWithTheLastRegisteredNumberIsCalled) {
  define("u", Keystd, "178");  // tcar
  EXPECT_EQ(evalsame("(u '(z y))"), "z");
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, AtomsEvaluateToCopiesOfThemselves) {
  const char *atoms[] = {"5", "-3", "\"str\"", "nil", "t", "unk"};
  for (const char *a : atoms) EXPECT_EQ(evalsame(a), a);
  EXPECT_EQ(evalsame("unbound"), "unk");
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, TheResultIsRegisteredInTheCallersTemporaries) {
  Value form = readform("'(a b)");
  Value temps = NIL;
  Value r = eval(form, &temps);
  ASSERT_TRUE(islist(temps));
  EXPECT_EQ(*lstcarptr(temps), r);
  EXPECT_EQ(*lstcdrptr(temps), NIL);
  celfree(&r);
  celfree(&temps);
  celfree(&form);
}

// ---- evalargs -------------------------------------------------------------------

TEST_F(EvalTest, EvalargsEvaluatesEightOfTen) {
  EXPECT_EQ(evaltext("(targs (count) (count) (count) (count) (count) (count) (count) "
                     "(count) (count) (count))"),
            "8");
  EXPECT_EQ(Counted, 8);
  EXPECT_EQ(Argsseen, "8: 1 2 3 4 5 6 7 8");
  EXPECT_EQ(evalsame("(targs 1 2 3 4 5 6 7 8 (count) (count))"), "8");
  EXPECT_EQ(Counted, 8);
}

TEST_F(EvalTest, EvalargsFillsTheRestWithNil) {
  EXPECT_EQ(evalsame("(targs 1 'a)"), "2");
  EXPECT_EQ(Argsseen, "2: 1 a nil nil nil nil nil nil");
  EXPECT_EQ(evalsame("(targs)"), "0");
  EXPECT_EQ(Argsseen, "0: nil nil nil nil nil nil nil nil");
  EXPECT_EQ(evalsame("(targs 1 2 3 4 5 6 7 8)"), "8");
  EXPECT_EQ(Argsseen, "8: 1 2 3 4 5 6 7 8");
}

// ---- places ---------------------------------------------------------------------

TEST_F(EvalTest, NumberPlacesAreWordsOfTheArea) {
  Value temps = NIL;
  int32_t w = celwords();
  EXPECT_EQ(evalplace(mknum(3), &temps), celword(3));  // a cdr word
  EXPECT_EQ(evalplace(mknum(0), &temps), celword(0));
  EXPECT_EQ(evalplace(mknum(w - 1), &temps), celword(w - 1));
  EXPECT_EQ(evalplace(mkval(LOC, 4), &temps), celword(4));
  EXPECT_EQ(evalplace(mknum(-1), &temps), nullptr);
  EXPECT_EQ(evalplace(mknum(w), &temps), nullptr);
  EXPECT_EQ(evalplace(mknum(w + 100), &temps), nullptr);
  // only the low 16 bits count, read as signed
  EXPECT_EQ(evalplace(mknum(65536 + 3), &temps), celword(3));
  EXPECT_EQ(evalplace(mknum(32768), &temps), nullptr);
  EXPECT_EQ(evalplace(NIL, &temps), nullptr);
  EXPECT_EQ(evalplace(TRUE, &temps), nullptr);
  EXPECT_EQ(evalplace(UNKNOWN, &temps), nullptr);
  EXPECT_EQ(temps, NIL);
  EXPECT_EQ(errors(), "");
}

TEST_F(EvalTest, NamePlacesAreTheVisibleBinding) {
  Value temps = NIL;
  nstfree(basval("x", mknum(42)));
  Value sym = mkval(SYMBOL, nstmake("x"));
  Value str = mkval(STRING, nstmake("x"));
  Value other = mkval(SYMBOL, nstmake("y"));
  Value *p = evalplace(sym, &temps);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, mknum(42));
  EXPECT_EQ(evalplace(str, &temps), p);
  EXPECT_EQ(evalplace(other, &temps), nullptr);
  Lsplev = 3;  // a global binding is seen from deeper levels
  EXPECT_EQ(evalplace(sym, &temps), p);
  Lsplev = 0;
  Value loc = evalloc(sym, &temps);
  ASSERT_EQ(valtag(loc), LOC);
  EXPECT_EQ(celword(val16(loc)), p);
  EXPECT_EQ(evalloc(mknum(3), &temps), mkval(LOC, 3));
  EXPECT_EQ(evalloc(mknum(-1), &temps), UNKNOWN);
  EXPECT_EQ(evalloc(other, &temps), UNKNOWN);
  celfree(&sym);
  celfree(&str);
  celfree(&other);
  celfree(&temps);
}

TEST_F(EvalTest, DeeperBindingsAreNotPlacesAtLowerLevels) {
  define("f", Keylam, "((x) x)");
  evaltext("(f 5)");  // x bound at level 1 only
  Value temps = NIL;
  Value sym = mkval(SYMBOL, nstmake("x"));
  EXPECT_EQ(evalplace(sym, &temps), nullptr);
  Lsplev = 1;
  Value *p = evalplace(sym, &temps);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, mknum(5));
  Lsplev = 0;
  celfree(&sym);
  celfree(&temps);
}

TEST_F(EvalTest, ListPlacesAreEvaluatedFirst) {
  nstfree(basval("x", mknum(42)));
  Value temps = NIL;
  Value numform = readform("'3");
  Value symform = readform("'x");
  Value counting = readform("(count)");
  EXPECT_EQ(evalplace(numform, &temps), celword(3));
  Value *p = evalplace(symform, &temps);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, mknum(42));
  EXPECT_EQ(evalplace(counting, &temps), celword(1));
  EXPECT_EQ(Counted, 1);
  celfree(&temps);
  celfree(&numform);
  celfree(&symform);
  celfree(&counting);
}

// ---- traces ---------------------------------------------------------------------

struct TraceCase {
  int16_t level;
  const char *form;
  const char *written;
};

TEST_F(EvalTest, TraceLevels) {
  define("f", Keylam, "((x) x)");
  const TraceCase cases[] = {
      {0, "(f 'z)", ""},
      {1, "(f 'z)", "\033[33mLST<(f (quote z))\033[0m\n\033[33mLST<(quote z)\033[0m\n"},
      {2, "(f 'z)",
       "\033[33mLST<(f (quote z))\033[0m\n\033[33mLST<(quote z)\033[0m\n"
       "\033[31m   >z\033[0m\n\033[31m   >z\033[0m\n"},
      {3, "(f 5)",
       "\033[33mLST<(f 5)\033[0m\n\033[32mSYM x:1 = 5\033[0m\n\033[31m   >5\033[0m\n"},
      {3, "nosuch", "\033[32mSYM nosuch:0 = unk\033[0m\n"},
      {2, "nosuch", ""},
      {1, "5", ""},
      {3, "(1)", "\033[33mLST<(1)\033[0m\n\033[31m   >unk\033[0m\n"},
  };
  for (const TraceCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.form);
    long before = (long)traces().size();
    Lsptrc = c.level;
    evaltext(c.form);
    Lsptrc = 0;
    EXPECT_EQ(traces().substr((size_t)before), c.written);
  }
}

TEST_F(EvalTest, TraceGoesToHandleOutNotTheLogStream) {
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  curout = log;
  Lsptrc = 1;
  evaltext("'a");
  Lsptrc = 0;
  curout = nullptr;
  EXPECT_EQ(filetext(log), "");
  EXPECT_EQ(traces(), "\033[33mLST<(quote a)\033[0m\n");
  fclose(log);
}

// ---- the depth guard ------------------------------------------------------------

struct DeepRun {
  EvalTest *test;
  const char *form;
  string result;
  int16_t pairsbefore, pairsafter, numsbefore, numsafter;
  int16_t level;
  int32_t depth;
};

void *deeprun(void *p) {
  DeepRun *d = static_cast<DeepRun *>(p);
  d->pairsbefore = celfrees();
  d->numsbefore = nstfrees();
  d->result = d->test->evaltext(d->form);
  d->pairsafter = celfrees();
  d->numsafter = nstfrees();
  d->level = Lsplev;
  d->depth = Evaldepth;
  return nullptr;
}

// runs on a thread of its own: EVALMAXDEPTH nested evaluations need more
// stack than a test thread has, above all under AddressSanitizer
bool runbig(DeepRun *d) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512ul * 1024 * 1024);
  pthread_t t;
  bool ok = pthread_create(&t, &attr, deeprun, d) == 0;
  if (ok) pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  return ok;
}

struct DeepCase {
  const char *what;
  Value kind;
  const char *definition;
  const char *report;
  bool once;  // the report comes exactly once, not once per level
};

TEST_F(EvalTest, EndlessRecursionEnds) {
  const DeepCase cases[] = {
      // nothing is held per level, so the nesting reaches the bound
      {"a function that calls itself", Keylam, "(nil (r))",
       "\n<<eval() evaluation too deep>>\n", true},
      // each level holds its expansion until the pairs run out
      {"a macro whose expansion is the call again", Keymcr, "(nil '(r))",
       "\n<<celnew() no space>>\n", false},
  };
  for (const DeepCase &c : cases) {
    SCOPED_TRACE(c.what);
    define("r", c.kind, c.definition);
    long before = (long)errors().size();
    DeepRun d{this, "(r)", "", 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(runbig(&d));
    EXPECT_EQ(d.result, "unk");
    size_t reports = occurrences(errors().substr((size_t)before), c.report);
    if (c.once) EXPECT_EQ(reports, 1u);
    else EXPECT_GE(reports, 1u);
    EXPECT_EQ(d.level, 0);
    EXPECT_EQ(d.depth, 0);
    EXPECT_EQ(d.pairsafter, d.pairsbefore);
    EXPECT_EQ(d.numsafter, d.numsbefore);
    // the interpreter goes on as before
    EXPECT_EQ(evaltext("'after"), "after");
  }
}

}  // namespace
