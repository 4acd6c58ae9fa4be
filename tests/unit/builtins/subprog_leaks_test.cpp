// subprog_leaks_test.cpp - subprogram files run with their arguments and
// results, and the manual viewer paging topics, many times over: every
// pair and string number they take must come back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devices/midi.h"
#include "devices/pen.h"
#include "lisp.h"
#include "xlt/xlt.h"
#include "scratch.h"

namespace {

using tavlisp::LeakCase;
using tavlisp::LispTest;

// a fresh directory holding the files the forms name, removed afterwards
struct Dir {
  std::string path = tavtest::tempdir("tavsub");
  std::string made[8];
  int count = 0;
  Dir() { EXPECT_FALSE(path.empty()); }
  ~Dir() {
    for (int i = 0; i < count; i++) unlink(made[i].c_str());
    rmdir(path.c_str());
  }
  void file(const char *name, const char *text) {
    std::string p = path + "/" + name;
    FILE *f = fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
    made[count++] = p;
  }
};

// the program lines of LeakCase hold %s where the directory goes

const LeakCase RunCases[] = {
    {"(run \"%s/add\" nil 2 (+ \"0.5\" 1))", "\"3.5\""},
    {"(cf \"%s/lst\" 'lsp '(a \"b\") \"c\" (list 1 \"d\"))", "((a \"b\") \"c\" (1 \"d\"))"},
    {"(run \"%s/args\" nil \"s\" '(x) (+ \"1.25\" 1))", "(\"s\" (x) \"2.25\")"},
    {"(run \"%s/quiet\" nil \"unused\" '(1 2))", "(\"s\" (x) \"2.25\")"},
    {"(run \"%s/err\")", "(\"e\" \"f\")"},
    {"(run) (run 5) (run '(a \"b\")) (run \"%s/none\" \"x\" \"y\")", "unk"},
    {"(begin (p \"q\" 3)) (begin \"r\") (end (list p q r)) (end \"o\")", "0"},
};

TEST_F(LispTest, RunBeginAndEndGiveBackWhatTheyTake) {
  Dir d;
  d.file("add.TAV", "(begin (a b))\n(end (+ a b))\n");
  d.file("lst.lsp", "(begin (a b c))\n(end (list a b c))\n");
  d.file("args.TAV", "(begin all)\n(end all)\n");
  d.file("quiet.TAV", "(setq q (list \"x\" #cfi))\n");
  d.file("err.TAV", "(begin (a))\n(car)\n(run)\n(end (list \"e\" \"f\"))\n");
  // the programs are named from within the directory, whose path is as
  // long as $TMPDIR makes it: a name to run is 135 bytes at most
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(d.path.c_str()), 0);
  for (const LeakCase &c : RunCases) {
    char line[256];
    snprintf(line, sizeof line, c.text, ".");
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), c.result);
    int16_t pairs = celfrees(), nums = nstfrees();
    for (int i = 0; i < 1000; i++) run(line);
    EXPECT_EQ(run(line), c.result);
    EXPECT_EQ(celfrees(), pairs);
    EXPECT_EQ(nstfrees(), nums);
    EXPECT_EQ(Lsplev, 0);
  }
  EXPECT_EQ(chdir(here), 0);
  EXPECT_NE(errors().find("can't open the file"), std::string::npos);
}

TEST_F(LispTest, ManGivesBackWhatItTakes) {
  Dir d;
  d.file("m.doc", ".car\ntake the car\n;\nsecond page\n.cadr\nthe cadr\n.cdr\nthe cdr\n");
  char setup[128];
  snprintf(setup, sizeof setup, "(man 'zz nil nil nil \"%s/m.doc\")", d.path.c_str());
  EXPECT_EQ(run(setup), "nil");
  const LeakCase cases[] = {
      {"(man 'car)", "t"},
      {"(man \"ca\" t)", "t"},
      {"(man '(a \"b\") t) (man 'zz) (man 'zz t)", "nil"},
      {"(man 'car nil \".\" \";\" (list \"x\"))", "t"},
  };
  for (const LeakCase &c : cases) {
    SCOPED_TRACE(c.text);
    // every pause finds an empty answer, until the input runs out
    long at = (fseek(inf, 0, SEEK_END), ftell(inf));
    for (int i = 0; i < 1100; i++) fputs("\n", inf);
    fseek(inf, at, SEEK_SET);
    repeat(c.text, c.result, 1000);
  }
  EXPECT_NE(output().find("second page"), std::string::npos);
}

// Every example of the manual, "  (form)  => value", evaluated in order
// within its topic on a fresh interpreter per topic, prints that value.
// The examples of local time are those of the default zone: TZ unset. The
// beep sounds through SDL's silent driver, so no sound library is loaded
// (the leak checker can't walk the thread storage such a library leaves).
TEST(Manual, EveryExamplePrintsItsValue) {
  std::string doc = std::string(__FILE__);
  doc = doc.substr(0, doc.rfind("/tests/")) + "/doc/TAV.DOC";
  std::ifstream in(doc);
  ASSERT_TRUE(in) << doc;
  const char *tz = getenv("TZ");
  std::string zone = tz ? tz : "";
  unsetenv("TZ");
  const char *drv = getenv("SDL_AUDIODRIVER");
  std::string driver = drv ? drv : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // the file examples write into the current directory: a fresh one
  std::string dir = tavtest::tempdir("tavman");
  ASSERT_FALSE(dir.empty());
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // the XLT slots, pens and MIDI queues of a default start-up, too
  struct Topic : LispTest {
    void TestBody() override {}
    void SetUp() override {
      LispTest::SetUp();
      ASSERT_EQ(xltini(4), 0);
      ASSERT_EQ(penarea(4), 0);
      ASSERT_EQ(midarea(4), 0);
    }
    void TearDown() override {
      midfree();
      penfree();
      xltend();
      LispTest::TearDown();
    }
  };
  std::string line, topic;
  int examples = 0;
  Topic *t = nullptr;
  while (std::getline(in, line)) {
    EXPECT_LT(line.size() + 1, 256u) << line;
    if (!line.empty() && line[0] == '.') {
      if (t) t->TearDown();
      delete t;
      t = new Topic;
      t->SetUp();
      topic = line;
      continue;
    }
    size_t arrow = line.find("  => ");
    if (!t || line.rfind("  ", 0) != 0 || arrow == std::string::npos) continue;
    std::string form = line.substr(2, arrow - 2), want = line.substr(arrow + 5);
    EXPECT_EQ(t->run(form.c_str()), want) << topic << ": " << form;
    examples++;
  }
  if (t) t->TearDown();
  delete t;
  EXPECT_GT(examples, 0);
  EXPECT_EQ(chdir(here), 0);
  std::filesystem::remove_all(dir);
  if (tz) setenv("TZ", zone.c_str(), 1);
  if (drv)
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
