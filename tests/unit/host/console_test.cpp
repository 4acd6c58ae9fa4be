// console_test.cpp - the console layer: code conversion, the converting
// streams, console input and interrupt, DOS text files, name resolution.
#include "host/console.h"

#include "core/interrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "scratch.h"

namespace {

using std::string;

string tosjis(const string &u) {
  char out[1024];
  size_t n = conutf8tosjis(u.data(), u.size(), out, sizeof out);
  return string(out, n);
}

string toutf8(const string &s) {
  char out[1024];
  size_t n = consjistoutf8(s.data(), s.size(), out, sizeof out);
  return string(out, n);
}

// Everything left in a pipe whose write end is closed.
string drain(int fd) {
  string all;
  char buf[4096];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(r));
  return all;
}

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int p[2];
    if (pipe(p) == 0) {
      r = p[0];
      w = p[1];
    }
  }
  ~Pipe() {
    closew();
    if (r >= 0) close(r);
  }
  void closew() {
    if (w >= 0) close(w);
    w = -1;
  }
  void put(const string &s) const { ASSERT_EQ(write(w, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
};

// ---- conversions ----------------------------------------------------------

struct Pair {
  const char *what;
  string sjis;
  string utf8;
};

// characters that convert both ways and come back as they were
const Pair Pairs[] = {
    {"empty", "", ""},
    {"ascii", "(+ 1 2) ; x", "(+ 1 2) ; x"},
    {"escape sequence", "\x1b[7mTAV\x1b[0m ", "\x1b[7mTAV\x1b[0m "},
    {"half-width kana", "\xb1\xb2\xdf", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbe\x9f"},
    {"hiragana", "\x82\xa0\x82\xf1", "\xe3\x81\x82\xe3\x82\x93"},
    {"kanji", "\x8a\xbf\x8e\x9a", "\xe6\xbc\xa2\xe5\xad\x97"},
    {"trail byte that is a backslash", "\x83\x5c\x95\x5c", "\xe3\x82\xbd\xe8\xa1\xa8"},
    {"full-width punctuation", "\x81\x69\x81\x40\x81\x6a\x81\x43", "\xef\xbc\x88\xe3\x80\x80\xef\xbc\x89\xef\xbc\x8c"},
    {"NEC special", "\x87\x40", "\xe2\x91\xa0"},
    {"mixed", "a\x82\xa0" "b\n\xb1", "a\xe3\x81\x82" "b\n\xef\xbd\xb1"},
    {"ASCII as it is, backslash and tilde too", "\\~\x01\x7f\t", "\\~\x01\x7f\t"},
    {"ASCII after a character", "\x82\xa0\\n", "\xe3\x81\x82\\n"},
};

TEST(ConsoleConvert, BothWays) {
  for (const Pair &p : Pairs) {
    EXPECT_EQ(toutf8(p.sjis), p.utf8) << p.what;
    EXPECT_EQ(tosjis(p.utf8), p.sjis) << p.what;
  }
}

struct Raw {
  const char *what;
  bool fromsjis;
  string in;
  string out;
};

// bytes that have no conversion reach the other side as they are
const Raw Raws[] = {
    {"lone lead byte at the end", true, "a\x82", "a\x82"},
    {"lead byte before a space", true, "\x82 x", "\x82 x"},
    {"unassigned code", true, "\x85\x40", "\x85\x40"},
    {"bytes that are never characters", true, "\x80\xa0\xfd", "\x80\xa0\xfd"},
    {"bad byte between characters", true, "\x82\xa0\x80\x82\xa0", "\xe3\x81\x82\x80\xe3\x81\x82"},
    {"emoji has no Shift-JIS", false, "x\xf0\x9f\x98\x80\xe3\x81\x82", "x\xf0\x9f\x98\x80\x82\xa0"},
    {"latin letter has no Shift-JIS", false, "\xc3\xa9", "\xc3\xa9"},
    {"invalid UTF-8 byte", false, "a\xff" "b", "a\xff" "b"},
    {"cut UTF-8 sequence", false, "\xe3\x81", "\xe3\x81"},
    {"cut sequence before a character", false, "\xe3\x81\xe3\x81\x82", "\xe3\x81\x82\xa0"},
};

TEST(ConsoleConvert, UnconvertibleBytesPass) {
  for (const Raw &r : Raws) EXPECT_EQ(r.fromsjis ? toutf8(r.in) : tosjis(r.in), r.out) << r.what;
}

TEST(ConsoleConvert, StopsAtOutputSize) {
  struct Case {
    bool fromsjis;
    string in;
    size_t outsize;
    string out;
  } cases[] = {
      {true, "\x8a\xbf\x8e\x9a", 4, "\xe6\xbc\xa2"},  // the second kanji does not fit
      {true, "\x8a\xbf", 2, ""},
      {true, "ab\x80", 2, "ab"},  // a passed byte obeys the limit too
      {true, "ab\x82\xa0", 4, "ab"},  // ASCII fits, the character after it does not
      {false, "abc\xe3\x81\x82", 4, "abc"},
      {false, "\xe3\x81\x82\xe3\x81\x82", 3, "\x82\xa0"},
      {false, "\xff\xff\xff", 2, "\xff\xff"},
      {false, "abc", 0, ""},
  };
  for (const Case &c : cases) {
    char out[16];
    memset(out, '#', sizeof out);
    size_t n = c.fromsjis ? consjistoutf8(c.in.data(), c.in.size(), out, c.outsize)
                          : conutf8tosjis(c.in.data(), c.in.size(), out, c.outsize);
    EXPECT_EQ(string(out, n), c.out);
    for (size_t i = c.outsize; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << "written past the end at " << i;
  }
}

// ---- the converting output stream -----------------------------------------

const string Mixed = "x\x82\xa0\x8a\xbf\x8e\x9a\xb1\x83\x5c\x1b[7m!\x1b[0m\n";

TEST(ConsoleOut, ByteByByteConvertsWholeCharacters) {
  Pipe p;
  FILE *fp = conopenout(p.w);
  ASSERT_NE(fp, nullptr);
  for (char c : Mixed) fputc(static_cast<unsigned char>(c), fp);
  fclose(fp);
  p.closew();
  EXPECT_EQ(drain(p.r), toutf8(Mixed));
}

TEST(ConsoleOut, AnySplitOfTheWrites) {
  for (size_t cut = 0; cut <= Mixed.size(); ++cut) {
    Pipe p;
    FILE *fp = conopenout(p.w);
    ASSERT_NE(fp, nullptr);
    fwrite(Mixed.data(), 1, cut, fp);
    fflush(fp);
    fwrite(Mixed.data() + cut, 1, Mixed.size() - cut, fp);
    fclose(fp);
    p.closew();
    EXPECT_EQ(drain(p.r), toutf8(Mixed)) << "split at " << cut;
  }
}

// A byte that is not a character's start (0x84 0xE3 is no character, so
// 0x84 stands alone) leaves the next lead byte free to pair with the byte
// after it, as the conversion of the whole text pairs them; counting lead
// and trail bytes alone would pair 0x84 with 0xE3 and miss the character.
TEST(ConsoleOut, PiecesPairBytesAsTheWholeTextDoes) {
  const string bytes = "\x84\xe3\x81" "a\x85\x40\x88\x9f\xfd\x81\x81";
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    Pipe p;
    FILE *fp = conopenout(p.w);
    ASSERT_NE(fp, nullptr);
    fwrite(bytes.data(), 1, cut, fp);
    fwrite(bytes.data() + cut, 1, bytes.size() - cut, fp);
    fclose(fp);
    p.closew();
    EXPECT_EQ(drain(p.r), toutf8(bytes)) << "split at " << cut;
  }
}

TEST(ConsoleOut, LongTextInOneWrite) {
  string big;
  for (int i = 0; i < 3000; ++i) big += i % 3 ? "\x82\xa0" : "\xb1";  // chunk edges fall everywhere
  string want;
  for (int i = 0; i < 3000; ++i) want += i % 3 ? "\xe3\x81\x82" : "\xef\xbd\xb1";
  Pipe p;
  FILE *fp = conopenout(p.w);
  ASSERT_NE(fp, nullptr);
  std::thread reader([&] {
    string got = drain(p.r);
    EXPECT_EQ(got, want);
  });
  fwrite(big.data(), 1, big.size(), fp);
  fclose(fp);
  p.closew();
  reader.join();
}

TEST(ConsoleOut, LeadByteLeftAtTheEnd) {
  struct Case {
    const char *what;
    string bytes;
    string out;
  } cases[] = {
      {"a lead byte alone is written at close", "ab\x82", "ab\x82"},
      {"a lead byte before a newline stays a byte", "\x82\n", "\x82\n"},
  };
  for (const Case &c : cases) {
    Pipe p;
    FILE *fp = conopenout(p.w);
    ASSERT_NE(fp, nullptr);
    for (char ch : c.bytes) fputc(static_cast<unsigned char>(ch), fp);
    fclose(fp);
    p.closew();
    EXPECT_EQ(drain(p.r), c.out) << c.what;
  }
}

TEST(ConsoleOut, CloseLeavesTheDescriptorOpen) {
  Pipe p;
  FILE *fp = conopenout(p.w);
  ASSERT_NE(fp, nullptr);
  fputs("a", fp);
  fclose(fp);
  EXPECT_EQ(write(p.w, "b", 1), 1);
  p.closew();
  EXPECT_EQ(drain(p.r), "ab");
}

// ---- the converting input stream ------------------------------------------

struct FlagDown {
  ~FlagDown() { Intflag = 0; }
};

// Environment variables a test changes, put back as they were.
struct EnvKeep {
  std::vector<std::pair<string, std::pair<bool, string>>> saved;
  explicit EnvKeep(std::initializer_list<const char *> names) {
    for (const char *n : names) {
      const char *v = getenv(n);
      saved.push_back({n, {v != nullptr, v ? v : ""}});
    }
  }
  ~EnvKeep() {
    for (const auto &[name, value] : saved)
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
  }
};

TEST(ConsoleIn, CharacterSplitAcrossReads) {
  Pipe p;
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  const string text = "\xe3\x81\x82\xe6\xbc\xa2x\n";
  std::thread writer([&] {
    for (char c : text) {  // one byte per read on the other side
      ASSERT_EQ(write(p.w, &c, 1), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  char buf[64];
  char *got = fgets(buf, sizeof buf, fp);
  writer.join();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(string(buf), "\x82\xa0\x8a\xbfx\n");
  fclose(fp);
}

TEST(ConsoleIn, LongInputKeepsCharactersWhole) {
  // 3000 bytes of UTF-8: the reads end inside characters
  string in, want;
  for (int i = 0; i < 1000; ++i) {
    in += "\xe3\x81\x82";
    want += "\x82\xa0";
  }
  Pipe p;
  p.put(in);
  p.closew();
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  string got;
  int c;
  while ((c = fgetc(fp)) != EOF) got += static_cast<char>(c);
  EXPECT_EQ(got, want);
  fclose(fp);
}

TEST(ConsoleIn, LongLineArrivesInPieces) {
  string line(600, 'q');
  Pipe p;
  p.put(line + "\nnext\n");
  p.closew();
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  char buf[256];
  string joined;
  int pieces = 0;
  while (fgets(buf, sizeof buf, fp)) {
    ++pieces;
    joined += buf;
    if (joined.back() == '\n') break;
  }
  EXPECT_EQ(joined, line + "\n");
  EXPECT_EQ(pieces, 3);
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_STREQ(buf, "next\n");
  fclose(fp);
}

TEST(ConsoleIn, EndOfInput) {
  Pipe p;
  p.put("abc\xe3\x81");  // no newline, and a character cut by the end
  p.closew();
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  char buf[64];
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_EQ(string(buf), "abc\xe3\x81");
  EXPECT_EQ(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_TRUE(feof(fp));
  EXPECT_FALSE(ferror(fp));
  fclose(fp);
}

TEST(ConsoleIn, InterruptEndsAWaitingRead) {
  FlagDown down;
  Pipe p;
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  std::atomic<bool> raised{false};
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    raised = true;
    Intflag = 1;  // no signal: the wait must look at the flag by itself
  });
  auto t0 = std::chrono::steady_clock::now();
  char buf[64];
  errno = 0;
  char *got = fgets(buf, sizeof buf, fp);
  int e = errno;
  auto waited = std::chrono::steady_clock::now() - t0;
  raiser.join();
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(raised);
  EXPECT_TRUE(ferror(fp));
  EXPECT_EQ(e, EINTR);
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_EQ(Intflag, 1) << "the console layer must leave the flag to the interpreter";

  Intflag = 0;
  clearerr(fp);
  p.put("x\n");
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_STREQ(buf, "x\n");
  fclose(fp);
}

TEST(ConsoleIn, RaisedFlagStopsTheReadAtOnce) {
  FlagDown down;
  Pipe p;
  p.put("ready\n");
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  Intflag = 1;
  char buf[64];
  EXPECT_EQ(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_TRUE(ferror(fp));
  Intflag = 0;
  clearerr(fp);
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_STREQ(buf, "ready\n");
  fclose(fp);
}

// ---- the console streams set up by conini ---------------------------------

// Standard input and standard error become pipes for the test; the locale
// and TAV_CONSOLE are put back afterwards.
class ConsoleInit : public ::testing::Test {
 protected:
  Pipe in, err;
  int savein = -1, saveerr = -1;
  EnvKeep env{"TAV_CONSOLE", "LC_ALL"};

  void SetUp() override {
    savein = dup(0);
    saveerr = dup(2);
    ASSERT_GE(savein, 0);
    ASSERT_GE(saveerr, 0);
    ASSERT_EQ(dup2(in.r, 0), 0);
    ASSERT_EQ(dup2(err.w, 2), 2);
    fcntl(err.r, F_SETFL, O_NONBLOCK);
    conclear();
  }
  void TearDown() override {
    conend();
    conclear();
    dup2(savein, 0);
    dup2(saveerr, 2);
    close(savein);
    close(saveerr);
    setlocale(LC_ALL, "C");
    Intflag = 0;
  }
  int init(const char *mode) {
    if (mode)
      setenv("TAV_CONSOLE", mode, 1);
    else
      unsetenv("TAV_CONSOLE");
    return conini();
  }
  string errtext() {
    string all;
    char buf[1024];
    ssize_t r;
    while ((r = read(err.r, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(r));
    return all;
  }
};

// a pseudo-terminal, both ends open, neither the controlling terminal
void newpty(int *master, int *slave) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(*master, 0);
  ASSERT_EQ(grantpt(*master), 0);
  ASSERT_EQ(unlockpt(*master), 0);
  *slave = open(ptsname(*master), O_RDWR | O_NOCTTY);
  ASSERT_GE(*slave, 0);
}

TEST_F(ConsoleInit, ModeNames) {
  struct Case {
    const char *value;
    ConMode mode;
  } cases[] = {{"utf-8", CONUTF8},     {"UTF8", CONUTF8},  {"Utf-8", CONUTF8}, {"sjis", CONSJIS},
               {"Shift-JIS", CONSJIS}, {"cp932", CONSJIS}, {"CP932", CONSJIS}};
  for (const Case &c : cases) {
    ASSERT_EQ(init(c.value), 0) << c.value;
    EXPECT_EQ(conmode(), c.mode) << c.value;
  }
  EXPECT_EQ(errtext(), "");
}

TEST_F(ConsoleInit, AutoFollowsTheLocale) {
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_EQ(init("auto"), 0);
  EXPECT_EQ(conmode(), CONUTF8);
  setenv("LC_ALL", "C", 1);
  ASSERT_EQ(init(nullptr), 0);
  EXPECT_EQ(conmode(), CONSJIS);
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_EQ(init(nullptr), 0);
  EXPECT_EQ(conmode(), CONUTF8);
}

TEST_F(ConsoleInit, UnknownModeIsRefused) {
  for (const char *bad : {"latin1", "utf-16", "utf-8 ", "jis"}) {
    EXPECT_EQ(init(bad), -1) << bad;
    string msg = errtext();
    EXPECT_NE(msg.find("TAV_CONSOLE"), string::npos) << msg;
    EXPECT_NE(msg.find("utf-8"), string::npos) << msg;
    EXPECT_NE(msg.find("sjis"), string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), msg.size() - 1) << "one line: " << msg;
  }
}

TEST_F(ConsoleInit, InputFollowsTheMode) {
  char buf[64];
  ASSERT_EQ(init("utf-8"), 0);
  ASSERT_FALSE(conedit());
  in.put("\xe3\x81\x82\n");
  ASSERT_NE(fgets(buf, sizeof buf, Coninp), nullptr);
  EXPECT_STREQ(buf, "\x82\xa0\n");
  ASSERT_EQ(init("sjis"), 0);
  in.put("\xe3\x81\x82\x82\xa0\n");
  ASSERT_NE(fgets(buf, sizeof buf, Coninp), nullptr);
  EXPECT_STREQ(buf, "\xe3\x81\x82\x82\xa0\n");
}

TEST_F(ConsoleInit, ReportsFollowTheMode) {
  ASSERT_EQ(init("utf-8"), 0);
  fputs("\x82\xa0", Conrep);
  EXPECT_EQ(errtext(), "\xe3\x81\x82");
  ASSERT_EQ(init("sjis"), 0);
  fputs("\x82\xa0", Conrep);
  EXPECT_EQ(errtext(), "\x82\xa0");
}

TEST_F(ConsoleInit, InterruptThenClear) {
  ASSERT_EQ(init("utf-8"), 0);
  Intflag = 1;
  char buf[64];
  errno = 0;
  EXPECT_EQ(fgets(buf, sizeof buf, Coninp), nullptr);
  EXPECT_EQ(errno, EINTR);
  EXPECT_TRUE(coninterrupted());
  EXPECT_EQ(Intflag, 1);
  Intflag = 0;
  conclear();
  EXPECT_FALSE(coninterrupted());
  EXPECT_FALSE(ferror(Coninp));
  in.put("(+ 1 2)\n");
  ASSERT_NE(fgets(buf, sizeof buf, Coninp), nullptr);
  EXPECT_STREQ(buf, "(+ 1 2)\n");
}

// The clear after an interrupt drops the rest of a line a terminal gave,
// typed for the evaluation abandoned; what a pipe gave is the input that
// follows, and is read next. Each case ends its input after "next".
TEST_F(ConsoleInit, ClearDropsTheHalfReadLineOfATerminalOnly) {
  struct Case {
    const char *what;
    bool terminal;
    std::vector<string> after;
  } cases[] = {{"terminal", true, {"next\n"}}, {"pipe", false, {"defgh\n", "next\n"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int master = -1, slave = -1, feed = in.w;
    if (c.terminal) {
      ASSERT_NO_FATAL_FAILURE(newpty(&master, &slave));
      ASSERT_EQ(dup2(slave, 0), 0);
      feed = master;
    }
    ASSERT_EQ(init("utf-8"), 0);
    ASSERT_FALSE(conedit());
    conclear();  // the end of the case before
    auto put = [feed](const string &s) {
      ASSERT_EQ(write(feed, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    };
    put("abcdefgh\n");
    char buf[64];
    ASSERT_NE(fgets(buf, 4, Coninp), nullptr);
    EXPECT_STREQ(buf, "abc");
    conclear();
    put("next\n");
    if (c.terminal)
      put("\x04");  // the terminal's end of input
    else
      in.closew();
    std::vector<string> got;
    while (fgets(buf, sizeof buf, Coninp)) got.push_back(buf);
    EXPECT_EQ(got, c.after);
    if (c.terminal) {
      ASSERT_EQ(dup2(in.r, 0), 0);
      close(slave);
      close(master);
    }
  }
}

TEST_F(ConsoleInit, EndOfInputAndClear) {
  ASSERT_EQ(init("utf-8"), 0);
  in.closew();
  char buf[64];
  EXPECT_EQ(fgets(buf, sizeof buf, Coninp), nullptr);
  EXPECT_TRUE(feof(Coninp));
  EXPECT_FALSE(coninterrupted());
  conclear();
  EXPECT_FALSE(feof(Coninp));
}

TEST_F(ConsoleInit, ClosingConerrKeepsStandardError) {
  ASSERT_EQ(init("utf-8"), 0);
  ASSERT_NE(Conerr, nullptr);
  fputs("\x82", Conerr);  // half a character when the program closes it
  fclose(Conerr);
  EXPECT_NE(fcntl(2, F_GETFD), -1) << "fd 2 was closed";
  fputs("<<\x8a\xbf>>", Conrep);
  EXPECT_EQ(errtext(), "\x82<<\xe6\xbc\xa2>>");
  ASSERT_EQ(init("utf-8"), 0);
  ASSERT_NE(Conerr, nullptr);
  fputs("\x82\xa0", Conerr);
  EXPECT_EQ(errtext(), "\xe3\x81\x82");
}

TEST_F(ConsoleInit, EndWritesThePendingLeadByte) {
  ASSERT_EQ(init("utf-8"), 0);
  fputs("ok\x82", Conrep);
  EXPECT_EQ(errtext(), "ok");
  conend();
  conend();
  EXPECT_EQ(errtext(), "\x82");
}

// ---- temporary directories ------------------------------------------------

struct TempDir {
  string path;
  std::vector<string> made;
  TempDir() : path(tavtest::tempdir("contest")) {}
  ~TempDir() {
    for (const string &f : made) unlink(f.c_str());
    rmdir(path.c_str());
  }
  string file(const string &name, const string &content) {
    string full = path + "/" + name;
    FILE *fp = fopen(full.c_str(), "wb");
    if (fp) {
      fwrite(content.data(), 1, content.size(), fp);
      fclose(fp);
      made.push_back(full);
    }
    return full;
  }
};

int openfds() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Reads the whole DOS stream; bufsize 0 keeps the stream's own buffer.
string readdos(const string &path, size_t bufsize) {
  static char small[8];
  FILE *fp = condosopen(path.c_str());
  if (!fp) return "<not opened>";
  if (bufsize) setvbuf(fp, small, _IOFBF, bufsize);  // glibc ignores the size without a buffer
  string all;
  int c;
  while ((c = fgetc(fp)) != EOF) all += static_cast<char>(c);
  fclose(fp);
  return all;
}

// ---- DOS text files -------------------------------------------------------

TEST(ConsoleDos, TextRules) {
  struct Case {
    const char *what;
    string file;
    string text;
  } cases[] = {
      {"empty file", "", ""},
      {"CR LF pairs", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR", "a\rb", "a\rb"},
      {"CR at the end of the file", "a\r", "a\r"},
      {"CR before CR LF", "\r\r\n", "\r\n"},
      {"LF CR", "\n\r\n\r", "\n\n\r"},
      {"end mark in the middle", "ab\x1a\r\ncd", "ab"},
      {"end mark first", "\x1a" "abc", ""},
      {"end mark after CR", "a\r\x1a\n", "a\r"},
      {"Shift-JIS kept", "\x82\xa0\r\n\x8a\xbf", "\x82\xa0\n\x8a\xbf"},
  };
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  for (const Case &c : cases) {
    string path = dir.file("case.txt", c.file);
    // tiny stream buffers put the CR at the end of a read in every place
    for (size_t bufsize : {0, 1, 2, 3, 5}) EXPECT_EQ(readdos(path, bufsize), c.text) << c.what << ", buffer " << bufsize;
  }
}

TEST(ConsoleDos, CrLfAcrossLargeReads) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  string tail(10, 'y');
  for (size_t base : {4096, 8192, 16384})
    for (size_t k = base - 4; k <= base + 2; ++k) {
      string path = dir.file("big.txt", string(k, 'x') + "\r\n" + tail + "\x1a" "after");
      EXPECT_EQ(readdos(path, 0), string(k, 'x') + "\n" + tail) << "CR at " << k;
    }
}

TEST(ConsoleDos, NothingAfterTheEndMark) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  string path = dir.file("end.txt", "line\r\n\x1a" "more\r\n");
  FILE *fp = condosopen(path.c_str());
  ASSERT_NE(fp, nullptr);
  char buf[64];
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_STREQ(buf, "line\n");
  EXPECT_EQ(fgets(buf, sizeof buf, fp), nullptr);
  clearerr(fp);
  EXPECT_EQ(fgetc(fp), EOF);
  fclose(fp);
}

TEST(ConsoleDos, OpeningAndClosing) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  dir.file("Prog.TAV", "(a)\r\n");
  int before = openfds();
  FILE *fp = condosopen((dir.path + "/prog.tav").c_str());
  ASSERT_NE(fp, nullptr) << "the name differs only in case";
  char buf[16];
  ASSERT_NE(fgets(buf, sizeof buf, fp), nullptr);
  EXPECT_STREQ(buf, "(a)\n");
  EXPECT_EQ(openfds(), before + 1);
  fclose(fp);
  EXPECT_EQ(openfds(), before) << "the file under the stream stayed open";
  EXPECT_EQ(condosopen((dir.path + "/none.tav").c_str()), nullptr);
}

// ---- names that differ in case --------------------------------------------

TEST(ConsoleResolve, Names) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const string d = dir.path + "/";
  dir.file("Alpha.TAV", "");
  dir.file("dup.txt", "");
  dir.file("DUP.TXT", "");
  dir.file("\x82\xa0" "A.txt", "");
  dir.file("\xc4x", "");
  struct Case {
    const char *what;
    string name;
    int result;
    string out;
  } cases[] = {
      {"exact name", d + "Alpha.TAV", 0, d + "Alpha.TAV"},
      {"one match", d + "alpha.tav", 0, d + "Alpha.TAV"},
      {"one match, other case", d + "ALPHA.tav", 0, d + "Alpha.TAV"},
      {"exact name among two", d + "dup.txt", 0, d + "dup.txt"},
      {"two matches", d + "Dup.Txt", -1, d + "Dup.Txt"},
      {"no match", d + "beta.tav", -1, d + "beta.tav"},
      {"Shift-JIS bytes exact, ASCII folded", d + "\x82\xa0" "a.TXT", 0, d + "\x82\xa0" "A.txt"},
      {"Shift-JIS bytes differ", d + "\x82\xa1" "A.txt", -1, d + "\x82\xa1" "A.txt"},
      {"no folding above 0x7F", d + "\xe4x", -1, d + "\xe4x"},
      {"missing directory", d + "no/alpha.tav", -1, d + "no/alpha.tav"},
      {"empty last part", d + "no/", -1, d + "no/"},
  };
  for (const Case &c : cases) {
    char out[512];
    EXPECT_EQ(conresolve(c.name.c_str(), out, sizeof out), c.result) << c.what;
    EXPECT_EQ(string(out), c.out) << c.what;
  }
}

TEST(ConsoleResolve, WithoutDirectoryPart) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  dir.file("Alpha.TAV", "");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  char out[64];
  int r = conresolve("ALPHA.TAV", out, sizeof out);
  string got = out;
  int missing = conresolve("beta", out, sizeof out);
  string missingout = out;
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(got, "Alpha.TAV");
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(missingout, "beta");
}

TEST(ConsoleResolve, RootDirectory) {
  char out[64];
  EXPECT_EQ(conresolve("/TMP", out, sizeof out), 0);
  EXPECT_STREQ(out, "/tmp");
}

TEST(ConsoleResolve, SmallOutput) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  dir.file("Alpha.TAV", "");
  const string exact = dir.path + "/Alpha.TAV";
  const string folded = dir.path + "/alpha.tav";
  struct Case {
    const char *what;
    string name;
    size_t outsize;
  } cases[] = {
      {"exact name cut", exact, 6},
      {"matched name cut", folded, 6},
      {"room for the name but not its NUL", exact, exact.size()},
      {"room for one byte", folded, 1},
  };
  for (const Case &c : cases) {
    char out[600];
    memset(out, '#', sizeof out);
    EXPECT_EQ(conresolve(c.name.c_str(), out, c.outsize), -1) << c.what;
    EXPECT_EQ(string(out), c.name.substr(0, c.outsize - 1)) << c.what;
    for (size_t i = c.outsize; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << c.what << ": written at " << i;
  }
  char none[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(conresolve(exact.c_str(), none, 0), -1);
  EXPECT_EQ(none[0], '#');
  char fits[600];
  EXPECT_EQ(conresolve(folded.c_str(), fits, exact.size() + 1), 0) << "exactly enough room";
  EXPECT_EQ(string(fits), exact);
}

// ---- the line editor on a pseudo-terminal ---------------------------------

// Standard input and output become the slave side of a pseudo-terminal for
// the test; a thread plays the keyboard once the editor has put the
// terminal into its own mode, another swallows what the editor draws.
// Nothing is checked while fd 1 is taken (a failure message would go to
// the pseudo-terminal): each test gathers what it saw, then checks.
class ConsoleEdit : public ::testing::Test {
 protected:
  int master = -1, slave = -1, save0 = -1, save1 = -1;
  TempDir home;
  EnvKeep env{"HOME", "TERM", "LC_ALL", "TAV_CONSOLE"};
  std::thread drainer;
  std::atomic<bool> stop{false};
  std::mutex mu;
  string screen;
  bool ready = false;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(newpty(&master, &slave));
    winsize ws = {24, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    ASSERT_FALSE(home.path.empty());
    setenv("HOME", home.path.c_str(), 1);
    setenv("TERM", "vt100", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TAV_CONSOLE", "utf-8", 1);
    drainer = std::thread([this] {
      char buf[512];
      while (!stop) {
        pollfd pf = {master, POLLIN, 0};
        if (poll(&pf, 1, 20) <= 0) continue;
        ssize_t r = read(master, buf, sizeof buf);
        if (r <= 0) continue;
        std::lock_guard<std::mutex> lock(mu);
        screen.append(buf, static_cast<size_t>(r));
      }
    });
    fflush(stdout);
    save0 = dup(0);
    ASSERT_GE(save0, 0);
    save1 = dup(1);
    dup2(slave, 0);
    dup2(slave, 1);
    ready = conini() == 0 && conedit();
  }
  // called by the tests themselves before they check, and again by gtest
  void TearDown() override {
    if (save0 >= 0) {
      conend();
      conclear();
      fflush(stdout);
      dup2(save0, 0);
      dup2(save1, 1);
      close(save0);
      close(save1);
      save0 = save1 = -1;
      conini();  // the console streams go back to plain reads of fd 0
    }
    stop = true;
    if (drainer.joinable()) drainer.join();
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    slave = master = -1;
    unlink((home.path + "/.tav_history").c_str());
    setlocale(LC_ALL, "C");
    Intflag = 0;
  }
  bool cooked() {
    termios t;
    return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON);
  }
  // types the keys once the editor waits for them
  std::thread keys(const string &k, bool raise = false) {
    return std::thread([this, k, raise] {
      for (int i = 0; i < 200 && cooked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (write(master, k.data(), k.size()) < 0) return;
      if (!raise) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Intflag = 1;
    });
  }
  string line(const string &k, bool raise = false) {
    std::thread t = keys(k, raise);
    char buf[256];
    char *r = fgets(buf, sizeof buf, Coninp);
    t.join();
    return r ? string(buf) : string("<none>");
  }
  string shown() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(mu);
    return screen;
  }
  string history() {
    FILE *fp = fopen((home.path + "/.tav_history").c_str(), "rb");
    if (!fp) return "<none>";
    string all;
    int c;
    while ((c = getc(fp)) != EOF) all += static_cast<char>(c);
    fclose(fp);
    return all;
  }
};

TEST_F(ConsoleEdit, TypedUtf8BecomesShiftJis) {
  const char *prompt = "\nhead\n\x1b[7m\x82\xa0TAV\x1b[0m ";
  conprompt(prompt, strlen(prompt));
  string got = line("'\xe3\x81\x82\x1b[Dx\r");  // the left arrow moves before the kana
  bool cookedafter = cooked();
  string screenseen = shown();
  string saved = history();
  bool wasready = ready;
  TearDown();
  ASSERT_TRUE(wasready) << "no line editor on the pseudo-terminal";
  EXPECT_EQ(got, "'x\x82\xa0\n");
  EXPECT_TRUE(cookedafter) << "the terminal was left in the editor's mode";
  EXPECT_NE(screenseen.find("head"), string::npos) << screenseen;
  EXPECT_NE(screenseen.find("\x1b[7m\xe3\x81\x82TAV"), string::npos) << screenseen;
  EXPECT_EQ(saved, "'x\xe3\x81\x82\n") << "each line reaches the history file at once";
}

TEST_F(ConsoleEdit, HistoryFromAnEarlierRun) {
  home.file(".tav_history", "(old one)\n'\xe5\x85\xa8\xe3\x80\x80x\n");
  string last = line("\x1b[A\r");
  string before = line("\x1b[A\x1b[A\r");
  string blank = line("  \r");
  string saved = history();
  bool wasready = ready;
  TearDown();
  ASSERT_TRUE(wasready);
  EXPECT_EQ(last, "'\x91\x53\x81\x40x\n") << "full-width space kept";
  EXPECT_EQ(before, "(old one)\n");
  EXPECT_EQ(blank, "  \n");
  // the recalled last line is not entered twice; blank lines are not entered
  EXPECT_EQ(saved, "(old one)\n'\xe5\x85\xa8\xe3\x80\x80x\n(old one)\n");
}

TEST_F(ConsoleEdit, InterruptAbandonsTheLine) {
  errno = 0;
  string got = line("(half typed", true);
  int e = errno;
  bool intr = coninterrupted();
  bool cookedafter = cooked();
  int flag = Intflag;
  Intflag = 0;
  conclear();
  string next = line("ok\r");
  bool wasready = ready;
  TearDown();
  ASSERT_TRUE(wasready);
  EXPECT_EQ(got, "<none>");
  EXPECT_EQ(e, EINTR);
  EXPECT_TRUE(intr);
  EXPECT_TRUE(cookedafter);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(next, "ok\n") << "the abandoned text must not come back";
}

TEST_F(ConsoleEdit, EndOfInputOnAnEmptyLine) {
  string got = line("\x04");
  bool eof = feof(Coninp);
  bool intr = coninterrupted();
  bool wasready = ready;
  TearDown();
  ASSERT_TRUE(wasready);
  EXPECT_EQ(got, "<none>");
  EXPECT_TRUE(eof);
  EXPECT_FALSE(intr);
}

}  // namespace
