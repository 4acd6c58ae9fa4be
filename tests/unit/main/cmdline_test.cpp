// cmdline_test.cpp - the command line and TAV_OPTIONS read into one record:
// the single-letter options, the steps of a run in their order, the errors.
#include "main/cmdline.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "scratch.h"

namespace {

using std::string;
using std::vector;

struct Parsed {
  int code;
  vector<string> steps;  // kind letter and text: f file, s script, i stdin, e eval
  vector<string> args;   // the script's arguments, its own name first
  bool script;
  int lang;
  string error;
  Cmdline c;  // the letters as read; the steps are gone with the block
};

Parsed parse(vector<string> args) {
  args.insert(args.begin(), "tav");
  vector<char *> v;
  for (string &a : args) v.push_back(a.data());
  v.push_back(nullptr);
  Parsed p;
  p.code = cmdparse(static_cast<int>(args.size()), v.data(), &p.c);
  if (p.code == 0)
    for (int i = 0; i < p.c.nargs; i++) p.args.push_back(p.c.args[i]);
  p.error = p.c.error;
  p.script = p.c.script;
  p.lang = p.c.lang;
  if (p.code == 0)
    for (int i = 0; i < p.c.nsteps; i++)
      p.steps.push_back(string(1, "fsie"[p.c.steps[i].kind]) + p.c.steps[i].text);
  cmdfree(&p.c);
  return p;
}

// TAV_OPTIONS set (or unset) for the life of the fixture, as it was after
class CmdlineEnv : public testing::Test {
 protected:
  void SetUp() override {
    const char *v = getenv("TAV_OPTIONS");
    if (v) saved_ = v;
    unsetenv("TAV_OPTIONS");
  }
  void TearDown() override {
    if (saved_)
      setenv("TAV_OPTIONS", saved_->c_str(), 1);
    else
      unsetenv("TAV_OPTIONS");
  }
  static void options(const char *v) {
    if (v)
      setenv("TAV_OPTIONS", v, 1);
    else
      unsetenv("TAV_OPTIONS");
  }

 private:
  std::optional<string> saved_;
};

using CmdlineSteps = CmdlineEnv;

TEST_F(CmdlineSteps, ArgumentsAreSortedInOrder) {
  // standard input of the test is no terminal: --script alone reads it
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  struct {
    vector<string> args;
    vector<string> steps;
    bool script;
  } cases[] = {
      {{"a.tav", "-C5000", "b.tav"}, {"fa.tav", "fb.tav"}, false},
      {{"lib.tav", "--script", "x.tav", "-", "-Tvi", "y.tav"}, {"slib.tav", "sx.tav", "i-", "sy.tav"}, true},
      {{"--eval", "(+ 1 2)", "--eval=-C9", "a.tav"}, {"e(+ 1 2)", "e-C9", "sa.tav"}, true},
      {{"--script"}, {"i-"}, true},
      {{"--script", "-C5000", "--eval", "t"}, {"i-", "et"}, true},
      {{"--lang", "en", "a.tav"}, {"fa.tav"}, false},
      {{"-", "-Z", "--lang=ja"}, {}, false},
  };
  // the words of TAV_OPTIONS are never files nor texts
  options("a.tav --eval - b.tav");
  for (const auto &c : cases) {
    Parsed p = parse(c.args);
    ASSERT_EQ(p.code, 0) << p.error;
    EXPECT_EQ(p.steps, c.steps) << c.args[0];
    EXPECT_EQ(p.script, c.script) << c.args[0];
  }
  EXPECT_EQ(parse({"--lang", "EN"}).lang, 1);
  EXPECT_EQ(parse({"--lang=ja"}).lang, 0);
  EXPECT_EQ(parse({}).lang, -1);
}

// A file that begins with #! is a script whatever the mode: the run is ours
// and every argument after it is the script's, as every one after -- is.
// A #! line's options, given as one argument, are cut at their blanks.
TEST_F(CmdlineSteps, ScriptArgumentsFollowAHashBangFileOrDashDash) {
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  string dir = tavtest::tempdir("tavcmd");
  ASSERT_FALSE(dir.empty());
  string wc = dir + "/wc.tav", bom = dir + "/bom.tav", plain = dir + "/plain.tav";
  auto write = [](const string &name, const char *text) {
    FILE *f = fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  };
  write(wc, "#!/usr/bin/env tav\n(print (argv))\n");
  write(bom, "\xEF\xBB\xBF#!/usr/bin/tav\n");
  write(plain, "(print 1)\n");
  struct {
    vector<string> args;
    vector<string> steps;
    vector<string> scriptargs;
    int32_t cells;
  } cases[] = {
      {{wc, "README.md", "-C5", "--eval", "x"}, {"s" + wc}, {wc, "README.md", "-C5", "--eval", "x"}, 7000},
      {{"-C9000 --script", wc, "a"}, {"s" + wc}, {wc, "a"}, 9000},
      {{"-C9000\t-N50", bom}, {"s" + bom}, {bom}, 9000},
      // not before a #! file: the blanks stay, and the letter reads as one word
      {{"-C9000 --script", plain}, {"f" + plain}, {plain}, 9000},
      {{plain, wc, plain}, {"s" + plain, "s" + wc}, {wc, plain}, 7000},
      {{"--script", plain, plain}, {"s" + plain, "s" + plain}, {plain}, 7000},
      {{"--script", plain, "--", plain, "--", "-C5"}, {"s" + plain}, {plain, plain, "--", "-C5"}, 7000},
      {{"--script", "--", "x"}, {"i-"}, {"-", "x"}, 7000},
      {{"--eval", "(argv)", "--", "y"}, {"e(argv)"}, {"tav", "y"}, 7000},
      {{plain, "--", "z"}, {"f" + plain}, {plain, "z"}, 7000},
      {{}, {}, {"tav"}, 7000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    Parsed p = parse(c.args);
    ASSERT_EQ(p.code, 0) << p.error;
    EXPECT_EQ(p.steps, c.steps);
    EXPECT_EQ(p.args, c.scriptargs);
    EXPECT_EQ(p.c.cells, c.cells);
  }
  unlink(wc.c_str());
  unlink(bom.c_str());
  unlink(plain.c_str());
  rmdir(dir.c_str());
}

// what a case expects of the record: the defaults unless it says otherwise
struct Letters {
  int32_t cells = 7000, ebytes = 20000, hash = 3000, nums = 4000;
  int32_t pens = 4, queues = 4, xlts = 4;
  string manual = "", editor = "";
  vector<string> steps = {};
};

using CmdlineLetters = CmdlineEnv;

TEST_F(CmdlineLetters, LettersAndTavOptionsFillTheRecord) {
  const string long200(200, 'x'), long127(127, 'x'), long255 = "-T" + string(253, 'y');
  const string long256 = "-T" + string(254, 'y') + " -C9000";
  struct {
    const char *env;  // TAV_OPTIONS, or nullptr for none
    vector<string> args;
    Letters want;
  } cases[] = {
      {nullptr, {}, {}},
      {"", {}, {}},
      // every letter, its value joined to it, in either case
      {nullptr,
       {"-C5000", "-e30000", "-H100", "-n200", "-p2", "-Q3", "-x5", "-Mman.doc", "-tvi"},
       {.cells = 5000, .ebytes = 30000, .hash = 100, .nums = 200, .pens = 2, .queues = 3, .xlts = 5,
        .manual = "man.doc", .editor = "vi"}},
      // a value in the next argument is no value: it is a file
      {nullptr, {"-C", "5000"}, {.steps = {"f5000"}}},
      {nullptr, {"-T", "vi"}, {.steps = {"fvi"}}},
      // an unknown letter is passed over, and so is a lone dash
      {nullptr, {"-Z9", "-", "-C5000", "-"}, {.cells = 5000}},
      // a file among the options, which stay options on either side of it
      {nullptr, {"-C5000", "a.tav", "-N100", "b.tav"}, {.cells = 5000, .nums = 100, .steps = {"fa.tav", "fb.tav"}}},
      // the later one wins; one that can't be read keeps what came before
      {nullptr, {"-C5000", "-C6000"}, {.cells = 6000}},
      {nullptr, {"-C5000", "-Cabc", "-C", "-C+"}, {.cells = 5000}},
      {nullptr, {"-Tvi", "-T", "-T  "}, {.editor = "vi"}},
      // numbers as "%d" reads them
      {nullptr, {"-C+12", "-E 300", "-H42abc", "-N-5", "-P-7"}, {.cells = 12, .ebytes = 300, .hash = 42, .nums = -5, .pens = -7}},
      // beyond what an option takes: too large, never cut down to fit
      {nullptr, {"-C99999999999", "-E2147483647", "-H-99999999999"}, {.cells = INT32_MAX, .ebytes = INT32_MAX, .hash = INT32_MAX}},
      {nullptr, {"-P32767", "-Q32768", "-X-32769"}, {.pens = 32767, .queues = 65536, .xlts = 65536}},
      {nullptr, {"-P-32768"}, {.pens = -32768}},
      // a text is one word, cut to 127 characters
      {nullptr, {"-T  emacs -nw", "-M" + long200}, {.manual = long127, .editor = "emacs"}},
      // a letter after --script is a letter still, and a long option's value never one
      {nullptr, {"--script", "x.tav", "-C5000", "-", "--eval", "-N9", "--eval=-H9", "--lang", "en"},
       {.cells = 5000, .steps = {"sx.tav", "i-", "e-N9", "e-H9"}}},
      // TAV_OPTIONS comes first, so that the command line wins
      {"-C10000 -Tvi", {}, {.cells = 10000, .editor = "vi"}},
      {"-C10000 -Tvi", {"-C5000"}, {.cells = 5000, .editor = "vi"}},
      {"-C10000 -Tvi", {"-Cabc", "-T"}, {.cells = 10000, .editor = "vi"}},
      {"  -c9000\t -e40000 ", {}, {.cells = 9000, .ebytes = 40000}},
      {"-C5000 -C6000", {}, {.cells = 6000}},
      // its other words are neither options nor files
      {"a.tav -C9000 - -Z --script --eval=t", {}, {.cells = 9000}},
      // a word of any length is read as on the command line: its text cut
      // to 127 characters
      {long255.c_str(), {}, {.editor = string(127, 'y')}},
      {long256.c_str(), {}, {.cells = 9000, .editor = string(127, 'y')}},
  };
  for (const auto &c : cases) {
    options(c.env);
    Parsed p = parse(c.args);
    string name = string(c.env ? c.env : "(unset)") + " |";
    for (const string &a : c.args) name += " " + a;
    ASSERT_EQ(p.code, 0) << name << ": " << p.error;
    EXPECT_EQ(p.c.cells, c.want.cells) << name;
    EXPECT_EQ(p.c.ebytes, c.want.ebytes) << name;
    EXPECT_EQ(p.c.hash, c.want.hash) << name;
    EXPECT_EQ(p.c.nums, c.want.nums) << name;
    EXPECT_EQ(p.c.pens, c.want.pens) << name;
    EXPECT_EQ(p.c.queues, c.want.queues) << name;
    EXPECT_EQ(p.c.xlts, c.want.xlts) << name;
    EXPECT_EQ(p.c.manual, c.want.manual) << name;
    EXPECT_EQ(p.c.editor, c.want.editor) << name;
    EXPECT_EQ(p.steps, c.want.steps) << name;
  }
}

TEST(Cmdline, UsageErrors) {
  struct {
    vector<string> args;
    const char *error;
  } cases[] = {
      {{"--verbose"}, "tav: unknown option --verbose"},
      {{"--helpful"}, "tav: unknown option --helpful"},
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
