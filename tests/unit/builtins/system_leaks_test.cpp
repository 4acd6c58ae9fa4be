// system_leaks_test.cpp - convert, time, timef, timev, state, chesta, prim,
// EXAMPLE, shell and ed evaluated thousands of times over lists, strings,
// reals held as text and error paths give back every pair and string number
// they take; state reads the counts the areas really have.
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "lisp.h"
#include "scratch.h"

namespace {

using tavlisp::LispTest;

using SystemTest = LispTest;

TEST_F(SystemTest, EveryKindOfFormGivesBackWhatItTakes) {
  unsetenv("TZ");
  const tavlisp::LeakCase cases[] = {
      {"(convert \"12.7\" 'nmb)", "12"},
      {"(convert '(1 (\"x\" . 2)) 'lst)", "(1 (\"x\" . 2))"},
      {"(convert (/ 1 3) 'sym)", "0.3333333333"},
      {"(convert 42)", "\"42\""},
      {"(convert nil 'sym)", "nil"},
      {"(convert '(a) 'sym)", "unk"},
      {"(convert)", "unk"},
      {"(timef \"733374000\")", "1993/03/29 12:00:00"},
      {"(timev (timef \"733374000\"))", "000733374000"},
      {"(timef '(1 2))", "unk"},
      {"(timev)", "unk"},
      {"(EXAMPLE (time))", "7"},
      {"(list (state 'Texted) (state 'Manufn) (state 'cel 'x) (state 'PEN))",
       "(EDLIN TAV.DOC unk 4)"},
      {"(chesta 'Texted \"EDLIN\")", "\"EDLIN\""},
      {"(chesta 'Manufn \"TAV.DOC\")", "\"TAV.DOC\""},
      {"(chesta 'Errmid 1)", "English"},
      {"(chesta 'Errmid '(1))", "unk"},
      {"(chesta 'Texted '(1))", "unk"},
      {"(chesta \"bad\" 1)", "unk"},
      {"(chesta 'Texted)", "unk"},
      {"(prim 1 \"a\" '(b \"c\") (/ 1 4))", "\"0.25\""},
      {"(EXAMPLE '(1 2))", "8"},
      {"(EXAMPLE)", "unk"},
      {"(shell 1 '(2))", "nil"},
  };
  for (const tavlisp::LeakCase &c : cases) repeat(c.text, c.result, 2000);
  EXPECT_NE(errors().find("<<lspchesta() data name unexpected>>"), std::string::npos);
}

TEST_F(SystemTest, CommandsAndAutoloadGiveBackWhatTheyTake) {
  // ed keeps a program name of 31 bytes at most: the names are the scratch
  // directory's own, whatever the length of its path
  std::string dir = tavtest::tempdir("tav-system-");
  ASSERT_FALSE(dir.empty());
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  FILE *f = fopen("ed.sh", "w");
  ASSERT_TRUE(f);
  fputs("printf '%s\\n' '(setq y (list 1 \"a\"))' > \"$1\"\n", f);
  fclose(f);
  repeat("(ed \"prog\" 'tav \"sh ed.sh\" 1)", "t", 50);
  EXPECT_EQ(run("y"), "(1 \"a\")");
  repeat("(ed \"none\" 'tav \"true\" 1)", "unk", 50);
  EXPECT_NE(errors().find("<<lsped() cannt open file>>"), std::string::npos);
  repeat("(shell \"true\" 'x \"y\")", "t", 50);
  EXPECT_EQ(chdir(here), 0);
  std::string cleanup = "rm -rf " + dir;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

// The counts follow what is held: a list kept in a binding takes its pairs
// from the free count, a string kept takes a string number.
TEST_F(SystemTest, StateReadsTheAreasCounts) {
  run("(setq x nil)");
  std::string pairs = run("(state 'cel)"), nums = run("(state 'nst)");
  run("(setq x '(1 2 3))");
  EXPECT_EQ(std::stoi(pairs) - std::stoi(run("(state 'cel)")), 3);
  EXPECT_EQ(std::stoi(nums) - std::stoi(run("(state 'nst)")), 0);
  run("(setq x \"text\")");
  EXPECT_EQ(std::stoi(pairs) - std::stoi(run("(state 'cel)")), 0);
  EXPECT_EQ(std::stoi(nums) - std::stoi(run("(state 'nst)")), 1);
  EXPECT_EQ(run("(state 'cel 'size)"), std::to_string(celsize()));
  EXPECT_EQ(run("(state 'nst 'size)"), std::to_string(nstsize()));
  EXPECT_EQ(run("(state 'hsh 'size)"), std::to_string(hshsize()));
  EXPECT_EQ(run("(state 'est 'size)"), std::to_string(estsize()));
}

// A list reached by its location is copied whole; the copy is the caller's.
TEST_F(SystemTest, ConvertCopiesTheListAtALocation) {
  Value kept = NIL;
  run("(setq l '(1 (2 \"x\") 3))");
  Value temps = NIL;
  Value v = eval(mkval(SYMBOL, nstmake("l")), &temps);
  kept = celdup(v);
  celfree(&temps);
  std::string form = "(convert " + std::to_string(val16(kept)) + " 'lst)";
  int16_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(run(form.c_str()), "(1 (2 \"x\") 3)");
  EXPECT_EQ(celfrees(), pairs);
  EXPECT_EQ(nstfrees(), nums);
  EXPECT_EQ(run((form.substr(0, form.size() - 5) + "'nmb)").c_str()), std::to_string(val16(kept)));
  celfree(&kept);
}

}  // namespace
