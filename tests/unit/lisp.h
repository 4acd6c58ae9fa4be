// lisp.h - a whole interpreter for unit tests: the areas as start-up makes
// them, every builtin registered, programs evaluated from text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
#include "main/inter.h"
#include "main/table.h"
#include "objects/objects.h"

namespace tavlisp {

inline std::string printed(Value v) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  if (!f) return "<no memstream>";
  celprt(f, v);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

inline std::string alltext(FILE *f) {
  fflush(f);
  long end = ftell(f);
  std::string s(end > 0 ? (size_t)end : 0, '\0');
  rewind(f);
  size_t got = s.empty() ? 0 : fread(&s[0], 1, s.size(), f);
  s.resize(got);
  fseek(f, 0, SEEK_END);
  return s;
}

// Builtins for tests of places whose binding goes away while a value is
// being evaluated. (rebind-x v) binds x at level 0 to v, which first releases
// every deeper binding of x at the front of its list, as a return to a lower
// level does; (drop-x) releases every binding of x. Both yield (1 "two").
inline Value lsprebindx(Value args, Value *temps) {
  Value v = eval(*lstcarptr(args), temps);
  int16_t s = nstmake("x");
  evalbind(mkval(SYMBOL, s), 0, celdup(v));
  nstfree(s);
  return lstcons(mknum(1), lstcons(mkval(STRING, nstmake("two")), NIL));
}

inline Value lspdropx(Value, Value *) {
  int16_t s = nstmake("x");
  lstdel(Keyval, hshdefptr(s));
  nstfree(s);
  return lstcons(mknum(1), lstcons(mkval(STRING, nstmake("two")), NIL));
}

// A program line and the printed value of its last form: the row of the
// tables of cases.
struct LeakCase {
  const char *text;
  const char *result;
};

// Sizes of the areas, as the options give them.
struct LispSizes {
  int16_t pairs = 7000, nums = 4000, text = 20000, names = 3000;
};

class LispTest : public ::testing::Test {
 public:
  FILE *errf = nullptr;  // reports (English)
  FILE *outf = nullptr;  // the stream of handle OUT
  FILE *inf = nullptr;   // the stream of handle INP and curin

  void SetUp() override { start(LispSizes{}); }
  void TearDown() override { stop(); }

  void start(const LispSizes &s) {
    errf = tmpfile();
    outf = tmpfile();
    inf = tmpfile();
    ASSERT_TRUE(errf && outf && inf);
    Errstream = errf;
    Errmid = 1;
    Intflag = 0;
    ASSERT_EQ(nstini(s.nums, s.text, (int16_t)(s.text - 512)), 0);
    ASSERT_EQ(celini(s.pairs), 0);
    ASSERT_EQ(decini(s.pairs), 0);
    ASSERT_EQ(hshini(s.names), 0);
    Lsplev = 0;
    Lsptrc = 0;
    Evaldepth = 0;
    Estate = -1;
    hshkeys();
    objini();  // the symbol init, sent to new instances, and message dispatch
    snprintf(Manufn, sizeof Manufn, "TAV.DOC");  // settings a test may change
    snprintf(Texted, sizeof Texted, "EDLIN");
    Lftstd = LftStd{{inf, outf, errf, nullptr, nullptr}};
    lftini();
    *celword(0) = NIL;
    curin = inf;
    curout = nullptr;
    Bascount = 0;
    basall();
    running = true;
  }

  void stop() {
    if (!running) return;
    running = false;
    celfree(&Syminit);
    celscratch();
    hshend();
    celend();
    decend();
    nstend();
    Bascount = 0;
    errsettle();  // a count of repeated reports belongs to this test alone
    Errstream = nullptr;
    Errmid = 0;
    Lsptrc = 0;
    curin = nullptr;
    fclose(errf);
    fclose(outf);
    fclose(inf);
  }

  // Evaluates every form of a line of program text as the top level does
  // and gives the printed result of the last; all of it is released again.
  std::string run(const char *text) {
    char line[DECLINE];
    snprintf(line, sizeof line, "%s", text);
    char *pos = line;
    std::string last;
    errsettle();  // as the prompt before the line does
    while (*pos) {
      int16_t depth = 0;
      Value form = dec(&pos, &depth);
      decrebase(&pos, line);
      Value temps = NIL;
      Value r = eval(form, &temps);
      if (form != EOL) last = printed(r);
      celfree(&r);
      celfree(&temps);
      celfree(&form);
    }
    return last;
  }

  // Runs the text once to let it leave its bindings (they stay until the
  // next binding at their level), then again: the second run must leave the
  // free pairs and string numbers exactly as it found them.
  std::string runsame(const char *text) {
    run(text);
    int16_t pairs = celfrees(), nums = nstfrees();
    std::string s = run(text);
    EXPECT_EQ(celfrees(), pairs) << "pairs kept by " << text;
    EXPECT_EQ(nstfrees(), nums) << "string numbers kept by " << text;
    return s;
  }

  // Runs a line once to let it leave its bindings, then many times more:
  // the free pairs and string numbers must be where they were after the
  // first run, and the result the same each time.
  void repeat(const char *text, const char *result, int times) {
    SCOPED_TRACE(text);
    EXPECT_EQ(run(text), result);
    int16_t pairs = celfrees(), nums = nstfrees();
    for (int i = 0; i < times; i++) ASSERT_EQ(run(text), result);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
  }

  std::string errors() {
    errsettle();
    return alltext(errf);
  }
  std::string output() { return alltext(outf); }

 private:
  bool running = false;
};

}  // namespace tavlisp
