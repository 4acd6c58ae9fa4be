// cmdline_test.cpp - the command line sorted into the single-letter options
// interini reads and the steps of a script run, in their order.
#include "main/cmdline.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using std::string;
using std::vector;

// Argument lists go through parse, which runs cmdparse, copies the outcome into a Parsed and frees
// the Cmdline, so the checks work on copies. A plain file name lands in two places, in argv and
// among the steps, which keep the order typed. Two tests lean on process state: one swaps standard
// input for a pseudo-terminal, the other sets four environment variables, and both put back what
// they changed.
struct Parsed {
  int code;
  vector<string> argv;   // what interini and intermain see
  vector<string> steps;  // kind letter and text: f file, s script, i stdin, e eval
  bool script;
  int lang;
  string error;
};

// The pointers in v aim into the strings of args, so args must not change between the loop and the
// call. After a nonzero code argv and steps stay empty.
Parsed parse(vector<string> args) {
  args.insert(args.begin(), "tav");
  vector<char *> v;
  for (string &a : args) v.push_back(a.data());
  v.push_back(nullptr);
  Cmdline c;
  Parsed p;
  p.code = cmdparse(static_cast<int>(args.size()), v.data(), &c);
  p.error = c.error;
  p.script = c.script;
  p.lang = c.lang;
  if (p.code == 0) {
    for (int i = 1; i < c.argc; i++) p.argv.push_back(c.argv[i]);
    EXPECT_EQ(c.argv[c.argc], nullptr);
    // The step's kind is the index into "fsie": kind 1 with the text x.tav becomes sx.tav, and
    // kind 2 with a dash becomes i-.
    for (int i = 0; i < c.nsteps; i++)
      p.steps.push_back(string(1, "fsie"[c.steps[i].kind]) + c.steps[i].text);
  }
  cmdfree(&c);
  return p;
}

TEST(Cmdline, ArgumentsAreSortedInOrder) {
  // standard input of the test is no terminal: --script alone reads it
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  // A name before --script is a plain file, one after it a script: lib.tav gives flib.tav, x.tav
  // gives sx.tav. Without --script a dash stays in argv and makes no step.
  struct {
    vector<string> args;
    vector<string> argv, steps;
    bool script;
  } cases[] = {
      {{"a.tav", "-C5000", "b.tav"}, {"a.tav", "-C5000", "b.tav"}, {"fa.tav", "fb.tav"}, false},
      {{"lib.tav", "--script", "x.tav", "-", "-Tvi", "y.tav"},
       {"lib.tav", "-Tvi"},
       {"flib.tav", "sx.tav", "i-", "sy.tav"},
       true},
      {{"--eval", "(+ 1 2)", "--eval=-C9", "a.tav"}, {"a.tav"}, {"e(+ 1 2)", "e-C9", "fa.tav"}, true},
      {{"--script"}, {}, {"i-"}, true},
      {{"--script", "-C5000", "--eval", "t"}, {"-C5000"}, {"i-", "et"}, true},
      {{"--lang", "en", "a.tav"}, {"a.tav"}, {"fa.tav"}, false},
      {{"-", "-Z", "--lang=ja"}, {"-", "-Z"}, {}, false},
  };
  for (const auto &c : cases) {
    Parsed p = parse(c.args);
    ASSERT_EQ(p.code, 0) << p.error;
    EXPECT_EQ(p.argv, c.argv) << c.args[0];
    EXPECT_EQ(p.steps, c.steps) << c.args[0];
    EXPECT_EQ(p.script, c.script) << c.args[0];
  }
  // 1 stands for en, 0 for ja and -1 for no --lang at all; capitals make no difference.
  EXPECT_EQ(parse({"--lang", "EN"}).lang, 1);
  EXPECT_EQ(parse({"--lang=ja"}).lang, 0);
  EXPECT_EQ(parse({}).lang, -1);
}

TEST(Cmdline, UsageErrors) {
  struct {
    vector<string> args;
    const char *error;
  } cases[] = {
      {{"--verbose"}, "tav: unknown option --verbose"},
      {{"--helpful"}, "tav: unknown option --helpful"},
      {{"--"}, "tav: unknown option --"},
      {{"--version=2"}, "tav: no value is taken by --version=2"},
      {{"--script=a.tav"}, "tav: the files follow --script as arguments: --script=a.tav"},
      {{"--eval"}, "tav: a value must follow --eval"},
      {{"--lang"}, "tav: a value must follow --lang"},
      {{"--lang", "fr"}, "tav: --lang takes ja or en, not fr"},
  };
  for (const auto &c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.code, 2) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

// --script with no file at a terminal would wait for a program nobody gives
TEST(Cmdline, ScriptWithoutAFileAtATerminal) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  dup2(slave, 0);
  // The three calls run while fd 0 is the terminal, and the checks wait until it is put back. A
  // dash asks for standard input outright, so it is accepted even there.
  Parsed alone = parse({"--script"});
  Parsed dash = parse({"--script", "-"});
  Parsed help = parse({"--script", "--help"});
  dup2(saved, 0);
  close(saved);
  close(slave);
  close(master);
  EXPECT_EQ(alone.code, 2);
  EXPECT_EQ(alone.error, "tav: --script needs a file, or - for standard input");
  EXPECT_EQ(dash.code, 0);
  EXPECT_EQ(dash.steps, vector<string>{"i-"});
  EXPECT_EQ(help.code, 0);
}

// A language given as 0 or 1 wins over the environment. Otherwise TAV_LANG comes first, then
// LC_ALL, LC_MESSAGES and LANG: with LC_ALL at C.UTF-8 and LANG at ja_JP the answer is 1. A
// TAV_LANG of fr is not passed over for the next variable but gives -1.
TEST(Cmdline, TheLanguage) {
  struct {
    const char *tavlang, *all, *messages, *lang;
    int given, want;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 1, 1},
      {"ja", "C", nullptr, nullptr, 1, 1},
      {"ja", "C", nullptr, nullptr, -1, 0},
      {"EN", "ja_JP.UTF-8", nullptr, nullptr, -1, 1},
      {nullptr, "ja_JP.UTF-8", "C", "C", -1, 0},
      {nullptr, "C.UTF-8", "ja_JP", "ja_JP", -1, 1},
      {nullptr, nullptr, "ja_JP", "C", -1, 0},
      {nullptr, "", "", "ja", -1, 0},
      {nullptr, nullptr, nullptr, "en_US", -1, 1},
      {nullptr, nullptr, nullptr, nullptr, -1, 1},
      {"", nullptr, nullptr, "ja_JP.SJIS", -1, 0},
      {"fr", nullptr, nullptr, nullptr, -1, -1},
  };
  const char *names[] = {"TAV_LANG", "LC_ALL", "LC_MESSAGES", "LANG"};
  // The bool tells a variable that was unset from one that was set to nothing, so that either
  // state can be restored.
  vector<std::pair<string, bool>> saved;
  for (const char *n : names) {
    const char *v = getenv(n);
    saved.emplace_back(v ? v : "", v != nullptr);
  }
  for (const auto &c : cases) {
    const char *vals[] = {c.tavlang, c.all, c.messages, c.lang};
    for (int i = 0; i < 4; i++) {
      if (vals[i])
        setenv(names[i], vals[i], 1);
      else
        unsetenv(names[i]);
    }
    EXPECT_EQ(cmdlanguage(c.given), c.want)
        << (c.tavlang ? c.tavlang : "-") << " " << (c.all ? c.all : "-") << " "
        << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 4; i++) {
    if (saved[i].second)
      setenv(names[i], saved[i].first.c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
