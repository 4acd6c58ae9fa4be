// source_test.cpp - source files as the top level reads them: the choice of
// their code, UTF-8 taken into Shift-JIS, the #! line, and the reader's
// lines up to 64 KiB.
#include "host/source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/report.h"
#include "lisp/eval.h"
#include "lisp/reader.h"
#include "scratch.h"

namespace {

using std::string;

// A scratch directory of its own, removed with what it holds.
struct Scratch {
  string dir = tavtest::tempdir("tav-source-");
  ~Scratch() {
    if (!dir.empty()) (void)!system(("rm -rf '" + dir + "'").c_str());
  }
  string put(const char *name, const string &bytes) const {
    string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
};

string readall(FILE *f) {
  string s;
  int c;
  while ((c = getc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

// Reports go to a file of their own, in English, for the length of a test.
struct Reports {
  FILE *f = tmpfile();
  FILE *saved = Errstream;
  int16_t lang = Errmid;
  Reports() {
    Errstream = f;
    Errmid = 1;
  }
  ~Reports() {
    Errstream = saved;
    Errmid = lang;
    if (f) fclose(f);
  }
  string text() {
    fflush(f);
    rewind(f);
    string s = readall(f);
    fseek(f, 0, SEEK_END);
    return s;
  }
};

// Every case resets the mode it changed.
struct ModeGuard {
  SrcMode saved = srcmode();
  ~ModeGuard() { srcsetmode(saved); }
};

string through(const Scratch &s, const string &bytes, SrcMode mode = SRCAUTO) {
  ModeGuard g;
  srcsetmode(mode);
  string path = s.put("t.tav", bytes);
  FILE *f = srcopen(path.c_str());
  if (!f) return "<not opened>";
  string out = readall(f);
  fclose(f);
  return out;
}

const string NIHON_UTF8 = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const string NIHON_SJIS = "\x93\xFA\x96\x7B";

// A test's scratch directory is made under $TMPDIR when it is set, and
// goes again, with what it held, when the test is done with it.
TEST(SourceScratch, MadeUnderTmpdirAndRemoved) {
  const char *was = getenv("TMPDIR");
  const string keep = was ? was : "";
  const string base = tavtest::tempdir("tav-tmpdir-");
  ASSERT_FALSE(base.empty());
  setenv("TMPDIR", base.c_str(), 1);
  string made;
  {
    Scratch s;
    made = s.dir;
    s.put("held", "bytes");
  }
  if (was)
    setenv("TMPDIR", keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(made.rfind(base + "/tav-source-", 0), 0u) << made;
  EXPECT_EQ(rmdir(base.c_str()), 0) << "something stayed in " << base;
  // what a failure left behind
  if (!made.empty() && made.rfind(base, 0) != 0) (void)!system(("rm -rf '" + made + "'").c_str());
  (void)!system(("rm -rf '" + base + "'").c_str());
}

TEST(SourceUtf8, TheTestOfAuto) {
  struct {
    const char *what;
    string bytes;
    bool partial;
    int utf8;
  } cases[] = {
      {"ASCII alone is not taken as UTF-8", "(a b c)\n", false, 0},
      {"a multi-byte character", "(" + NIHON_UTF8 + ")", false, 1},
      {"Shift-JIS text", NIHON_SJIS, false, 0},
      {"a character cut at the very end", NIHON_UTF8 + "\xE6\x97", false, 0},
      {"the same with more to come", NIHON_UTF8 + "\xE6\x97", true, 1},
      {"only the start of one so far", "a\xE6\x97", true, 0},
      {"an overlong form", "\xC0\xAF", false, 0},
      {"a surrogate", "\xED\xA0\x80", false, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0},
      {"a lone continuation byte", "a\x80", false, 0},
      {"a byte-order mark", "\xEF\xBB\xBF", false, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(srcisutf8(c.bytes.data(), c.bytes.size(), c.partial), c.utf8) << c.what;
}

TEST(SourceUtf8, FilesAreTakenByTheirCode) {
  Scratch s;
  ASSERT_FALSE(s.dir.empty());
  struct {
    const char *what;
    string in;
    SrcMode mode;
    string out;
  } cases[] = {
      {"UTF-8 becomes Shift-JIS", "(prin1 \"" + NIHON_UTF8 + "\")\n", SRCAUTO,
       "(prin1 \"" + NIHON_SJIS + "\")\n"},
      {"Shift-JIS stays as it is", "(prin1 \"" + NIHON_SJIS + "\")\n", SRCAUTO,
       "(prin1 \"" + NIHON_SJIS + "\")\n"},
      {"a byte-order mark is dropped", "\xEF\xBB\xBF(a)\n", SRCAUTO, "(a)\n"},
      {"sjis keeps even a byte-order mark", "\xEF\xBB\xBF(a)\n", SRCSJIS, "\xEF\xBB\xBF(a)\n"},
      {"sjis never converts", NIHON_UTF8 + "\n", SRCSJIS, NIHON_UTF8 + "\n"},
      {"a half-width katakana becomes one byte", "\xEF\xBD\xB1\n", SRCAUTO, "\xB1\n"},
      {"a file valid up to one bad byte is Shift-JIS", NIHON_UTF8 + "\n" + NIHON_SJIS + "\n",
       SRCAUTO, NIHON_UTF8 + "\n" + NIHON_SJIS + "\n"},
      {"UTF-8 further down decides the whole file", "a\nb\n" + NIHON_UTF8 + "\n", SRCAUTO,
       "a\nb\n" + NIHON_SJIS + "\n"},
      {"CR LF reads as LF before the conversion", NIHON_UTF8 + "\r\nx\r\n", SRCAUTO,
       NIHON_SJIS + "\nx\n"},
      {"the end mark 0x1A ends the file", "(a)\n\x1A" + NIHON_UTF8, SRCAUTO, "(a)\n"},
      {"a #! first line is skipped, its newline kept", "#!/usr/bin/env tav\n(a)\n", SRCAUTO,
       "\n(a)\n"},
      {"after a byte-order mark too", "\xEF\xBB\xBF#!tav\n(a)\n", SRCAUTO, "\n(a)\n"},
      {"#! on a later line is text", "(a)\n#!x\n", SRCAUTO, "(a)\n#!x\n"},
      {"a #! line without a newline", "#!tav", SRCAUTO, ""},
      {"an empty file", "", SRCAUTO, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(through(s, c.in, c.mode), c.out) << c.what;
}

TEST(SourceUtf8, ACharacterCutByTheEndOfAPart) {
  // lines are taken in parts of 4096 bytes; a character across the cut
  // must come out whole, wherever the cut falls
  Scratch s;
  for (size_t pad = 4090; pad <= 4096; ++pad) {
    string in = string(pad, 'a') + NIHON_UTF8 + "\n";
    string want = string(pad, 'a') + NIHON_SJIS + "\n";
    EXPECT_EQ(through(s, in), want) << "pad " << pad;
  }
}

TEST(SourceUtf8, NoShiftJisFormIsReportedWithItsLine) {
  Scratch s;
  Reports r;
  string in = "(a)\n(b \"\xF0\x9F\x98\x80\" \xC3\xA9)\n";  // U+1F600 and U+00E9 on line 2
  EXPECT_EQ(through(s, in), "(a)\n(b \"?\" ?)\n");
  string text = r.text();
  EXPECT_NE(text.find("line 2: U+1F600 has no Shift-JIS form; read as ?"), string::npos) << text;
  EXPECT_NE(text.find("line 2: U+00E9 has no Shift-JIS form; read as ?"), string::npos) << text;
  EXPECT_EQ(text.find("line 1"), string::npos) << text;
}

TEST(SourceUtf8, ForcedUtf8ReportsBytesThatAreNot) {
  Scratch s;
  Reports r;
  EXPECT_EQ(through(s, "a\n\x93z\n", SRCUTF8), "a\n?z\n");
  EXPECT_NE(r.text().find("line 2: byte 93 is not UTF-8; read as ?"), string::npos) << r.text();
}

TEST(SourceUtf8, StandardInputIsJudgedAsItComes) {
  ModeGuard g;
  srcsetmode(SRCAUTO);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  string in = "#!/bin/tav --script\n(a)\n" + NIHON_UTF8 + "\n";
  ASSERT_EQ(write(p[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
  close(p[1]);
  FILE *f = srcstream(fdopen(p[0], "rb"), "-");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readall(f), "\n(a)\n" + NIHON_SJIS + "\n");
  fclose(f);
}

TEST(SourceUtf8, TextInMemory) {
  ModeGuard g;
  srcsetmode(SRCAUTO);
  string t = "(list \"" + NIHON_UTF8 + "\")";
  FILE *f = srctext(t.c_str(), "--eval");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readall(f), "(list \"" + NIHON_SJIS + "\")");
  fclose(f);
  f = srctext("", "--eval");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readall(f), "\n");
  fclose(f);
}

// ---- the reader's lines -------------------------------------------------------

struct Lines {
  FILE *in = tmpfile();
  FILE *savedin = curin, *savedout = curout;
  int16_t state = Estate;
  explicit Lines(const string &bytes) {
    if (in) {
      fwrite(bytes.data(), 1, bytes.size(), in);
      rewind(in);
    }
    curin = in;
    curout = nullptr;
    Estate = -1;
  }
  ~Lines() {
    curin = savedin;
    curout = savedout;
    Estate = state;
    if (in) fclose(in);
  }
  string next() {
    static char buf[DECLINE];
    return decread(buf);
  }
};

TEST(ReaderLines, WholeUpTo64KiB) {
  struct {
    const char *what;
    size_t len;
    bool whole;
  } cases[] = {
      {"255 bytes", 255, true},       {"256 bytes", 256, true},
      {"4097 bytes", 4097, true},     {"65535 bytes", 65535, true},
      {"65536 bytes", 65536, true},   {"65537 bytes", 65537, false},
      {"200000 bytes", 200000, false},
  };
  for (const auto &c : cases) {
    string line(c.len, 'x');
    line[c.len - 1] = 'y';
    Reports r;
    Lines l(line + "\nnext\n");
    ASSERT_NE(l.in, nullptr);
    EXPECT_EQ(l.next(), c.whole ? line : "") << c.what;
    EXPECT_EQ(l.next(), "next") << c.what << ": the line after it";
    bool reported = r.text().find("line too long") != string::npos;
    EXPECT_EQ(reported, !c.whole) << c.what;
  }
}

TEST(ReaderLines, AtTheEndOfTheInput) {
  Reports r;
  // the longest line, with no newline after it, is still whole
  Lines a(string(65536, 'z'));
  EXPECT_EQ(a.next(), string(65536, 'z'));
  EXPECT_EQ(Estate, -1);
  a.next();
  EXPECT_EQ(Estate, -2);
  // one byte more, and the end: reported, read as an empty line
  Lines b(string(65537, 'z'));
  EXPECT_EQ(b.next(), "");
  EXPECT_NE(r.text().find("line too long"), string::npos);
  EXPECT_EQ(Estate, -1);
}

TEST(ReaderLines, TheJapaneseReport) {
  Reports r;
  Errmid = 0;
  Lines l(string(70000, 'q') + "\n");
  l.next();
  EXPECT_NE(r.text().find(msgsjis("行が長すぎる")), string::npos);
}

}  // namespace
