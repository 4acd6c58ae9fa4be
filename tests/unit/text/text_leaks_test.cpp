// text_leaks_test.cpp - the string and file builtins run thousands of times
// over strings, names, reals as text, lists, real files and error paths keep
// no pair, no string number and no handle; their English reports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lisp.h"
#include "scratch.h"

namespace {

using Case = tavlisp::LeakCase;
using tavlisp::LispTest;

// s, r and x are set up by the fixture; results are printed values
const Case stringforms[] = {
    {"(strlen s)", "6"},
    {"(strlen r)", "4"},
    {"(strlen)", "unk"},
    {"(strlen x)", "unk"},
    {"(strcat s 1 r 'y x s)", "\"abcabc0.25yabcabc\""},
    {"(strcat)", "\"\""},
    {"(strcat (strcat s s) (strmid s 1 2))", "\"abcabcabcabcbc\""},
    {"(strstr s \"ca\")", "2"},
    {"(strstr s \"bc\" 2)", "4"},
    {"(strstr s 'zz)", "nil"},
    {"(strstr s)", "unk"},
    {"(strstr s x)", "unk"},
    {"(strmid s 2 3)", "\"cab\""},
    {"(strmid r 1)", "\".25\""},
    {"(strmid s 9)", "\"\""},
    {"(strmid s \"1\")", "unk"},
    {"(strmid s)", "unk"},
    {"(strtoc s 1)", "98"},
    {"(strtoc s 6)", "nil"},
    {"(strtoc x)", "unk"},
    {"(strtoc)", "unk"},
    {"(strfrc 72 105 \"x\" x 321)", "\"HiA\""},
    {"(strfrc)", "\"\""},
    {"(strtoe \"(a (b c) 25) d\")", "(a (b c) 25)"},
    {"(strtoe \"123\")", "123"},
    {"(strtoe x)", "unk"},
    {"(strtoe \"\")", ""},  // the end-of-line value, printed as nothing
    {"(strfre x)", "\"(a s (1 0.25))\""},
    {"(strfre r)", "\"0.25\""},
    {"(strfre)", "unk"},
    {"(strtoe (strfre (list s x)))", "(abcabc (a s (1 0 . 25)))"},
};

class TextLeaks : public LispTest {
 protected:
  void SetUp() override {
    LispTest::SetUp();
    run("(setq s \"abcabc\")");
    run("(setq r (/ 1 4))");
    run("(setq x '(a \"s\" (1 \"0.25\")))");
    // the file is named from within the directory: file names are 63
    // bytes at most, and the directory's path is as long as $TMPDIR makes it
    ASSERT_TRUE(tavtest::enterscratch("tav-text-", &dir, &here));
    run("(setq fn \"./f.txt\")");
  }

  void TearDown() override {
    LispTest::TearDown();
    if (!here.empty() && chdir(here.c_str()) != 0) ADD_FAILURE() << "can't go back to " << here;
    unlink((dir + "/f.txt").c_str());
    rmdir(dir.c_str());
  }

  std::string dir, here;

  void thousands(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; i++) repeat(cases[i].text, cases[i].result, 2000);
  }
};

TEST_F(TextLeaks, EachStringFormRunThousandsOfTimesKeepsNothing) {
  thousands(stringforms, sizeof stringforms / sizeof stringforms[0]);
  EXPECT_EQ(run("s"), "\"abcabc\"");
  EXPECT_EQ(run("x"), "(a \"s\" (1 \"0.25\"))");
}

TEST_F(TextLeaks, AStringLoopInsideTheInterpreterKeepsNothing) {
  const char *loop =
      "(do ((i 0 (+ i 1)) (w \"\")) ((= i 3000) (strlen w))"
      " (setq w (strmid (strcat w (strfrc (+ 97 (mod i 26)))) 0 40))"
      " (strtoe (strfre (list w i r))) (strstr w \"b\") (strtoc w i) (strmid w))";
  EXPECT_EQ(runsame(loop), "40");
}

// fn names a file in a directory of the test's own; the fixture has no AUX
// and PRN streams, so the first handle open gives is 3
const Case fileforms[] = {
    {"(close (open fn \"w\"))", "3"},
    {"(let ((h (open fn 'w+))) (fputs s h) (fputc 321 h) (fputc 10 h) (fseek h 0)"
     " (list (fgets h) (ftell h) (fgetc h) (fgets h) (fseek h \"0\") (close h)))",
     "(\"abcabcA&0A\" 8 -1 \"\" nil 3)"},
    {"(let ((h (open fn \"r\"))) (list (fgetc h) (strtoc (fgets h) 6) (close h)))", "(97 10 3)"},
    {"(open x \"w\")", "unk"},
    {"(open fn r)", "unk"},
    {"(open (strcat fn \"/no\") \"r\")", "unk"},
    {"(fputc)", "unk"},
    {"(fputs)", "unk"},
    {"(fputs r 1)", "\"0.25\""},
    {"(fputc x 9)", "(a \"s\" (1 \"0.25\"))"},
    {"(fgets)", "\"\""},
    {"(fgetc 1)", "-1"},
    {"(close \"5\")", "nil"},
    {"(close 1)", "1"},
    {"(ftell x)", "nil"},
    {"(fseek 5 x)", "nil"},
};

TEST_F(TextLeaks, EachFileFormRunThousandsOfTimesKeepsNothing) {
  thousands(fileforms, sizeof fileforms / sizeof fileforms[0]);
  // every handle opened was closed again: the next open gets the first
  EXPECT_EQ(run("(close (open fn \"r\"))"), "3");
}

struct Report {
  const char *text;
  const char *english;
};

const Report reports[] = {
    {"(strlen)", "<<lspstrlen() too few parameters>>"},
    {"(strlen 5)", "<<lspstrlen() to be string>>"},
    {"(strstr \"a\")", "<<lspstrstr() too few string>>"},
    {"(strstr \"a\" 1)", "<<lspstrstr() to be string>>"},
    {"(strmid \"a\")", "<<lspstrmid() too few parameters>>"},
    {"(strmid \"a\" \"1\")", "<<lspstrmid() wrong type>>"},
    {"(strtoc)", "<<lspstrtoc() too few parameters>>"},
    {"(strtoc 1)", "<<lspstrtoc() to be string>>"},
    {"(open 1 \"r\")", "<<lspopen() file name to be string>>"},
    {"(open \"a\" 1)", "<<lspopen() mode to be string>>"},
    {"(open \"/nonexistent/tav/a\" \"r\")", "<<lspopen() file can't open>>"},
    {"(fputc)", "<<lspfputc() too few parameters>>"},
    {"(fputs)", "<<lspfputs() too few parameters>>"},
};

TEST_F(TextLeaks, EveryReportHasItsEnglishText) {
  for (const Report &r : reports) {
    size_t before = errors().size();
    EXPECT_EQ(run(r.text), "unk") << r.text;
    EXPECT_EQ(errors().substr(before), std::string("\n") + r.english + "\n") << r.text;
  }
}

}  // namespace
