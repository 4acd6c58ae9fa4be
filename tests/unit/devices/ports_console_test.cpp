// The console as port 0: a terminal on standard input is raw only while
// portin reads it and is given back after an interrupt too; bytes the
// console streams have read ahead are taken first.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>

#include "lisp.h"
#include "host/console.h"
#include "ports_pty.h"

using tavports::Pty;

namespace {

// A pseudo-terminal as standard input while the test runs.
class ConsolePort : public tavlisp::LispTest {
 protected:
  Pty term;
  int save0 = -1;
  void SetUp() override {
    tavlisp::LispTest::SetUp();
    ASSERT_TRUE(term.ok());
    save0 = dup(0);
    ASSERT_GE(save0, 0);
    ASSERT_EQ(dup2(term.slave, 0), 0);
  }
  void TearDown() override {
    dup2(save0, 0);
    close(save0);
    Intflag = 0;
    tavlisp::LispTest::TearDown();
  }
  bool raw() const { return (term.settings().c_lflag & ICANON) == 0; }
  // types the keys once the terminal has gone raw; optionally interrupts
  std::thread typist(const std::string &keys, bool interrupt = false) {
    return std::thread([this, keys, interrupt] {
      for (int i = 0; i < 500 && !raw(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!keys.empty()) term.send(keys);
      if (!interrupt) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Intflag = 1;
    });
  }
};

TEST_F(ConsolePort, ReadsKeysRawAndGivesTheTerminalBack) {
  termios before = term.settings();
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  struct Case {
    const char *keys, *form, *result;
  } cases[] = {
      {"abc", "(portin 0 13 -1 3)", "\"abc\""},
      {"line\r", "(portin 0)", "\"line\""},  // Return is CR, as typed
      {"x\ny\r", "(portin 0)", "\"x&0Ay\""},  // a line feed is only a byte
      {"q", "(portin 0 -1 \"5\" 1)", "\"q\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    std::thread t = typist(c.keys);
    EXPECT_EQ(run(c.form), c.result);
    t.join();
    termios after = term.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
  EXPECT_EQ(run("(portin 0 13 0)"), "\"\"") << "one poll, no key waiting";
  EXPECT_EQ(term.received(50), "") << "keys are not echoed";
}

TEST_F(ConsolePort, AnInterruptGivesTheTerminalBackToo) {
  termios before = term.settings();
  std::thread t = typist("ab", true);
  EXPECT_THROW(run("(portin 0)"), Interrupt);
  t.join();
  termios after = term.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST_F(ConsolePort, EchoesToTheConsole) {
  fflush(stdout);
  int save1 = dup(1);
  ASSERT_EQ(dup2(term.slave, 1), 1);
  std::thread t = typist("hi\r");
  std::string r = run("(portin 0 13 -1 -1 0)");
  t.join();
  dup2(save1, 1);
  close(save1);
  EXPECT_EQ(r, "\"hi\"");
  EXPECT_EQ(term.received(), "hi") << "the bytes, without the terminator";
}

// The console streams on a pipe, as conini makes them.
class ConsoleAhead : public tavlisp::LispTest {
 protected:
  int fds[2] = {-1, -1};
  int save0 = -1;
  void SetUp() override {
    tavlisp::LispTest::SetUp();
    ASSERT_EQ(pipe(fds), 0);
    save0 = dup(0);
    ASSERT_EQ(dup2(fds[0], 0), 0);
    setenv("TAV_CONSOLE", "utf-8", 1);
    conclear();
    ASSERT_EQ(conini(), 0);
  }
  void TearDown() override {
    conend();
    conclear();
    dup2(save0, 0);
    close(save0);
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    unsetenv("TAV_CONSOLE");
    conini();
    setlocale(LC_ALL, "C");
    tavlisp::LispTest::TearDown();
  }
  void type(const std::string &s) {
    ASSERT_EQ(write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
};

TEST_F(ConsoleAhead, BytesReadAheadComeFirst) {
  type("(first line)\nabc\rrest\n");
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, Coninp), nullptr);
  EXPECT_STREQ(line, "(first line)\n");
  EXPECT_EQ(run("(portin 0)"), "\"abc\"") << "taken from what the console had read";
  ASSERT_NE(fgets(line, sizeof line, Coninp), nullptr);
  EXPECT_STREQ(line, "rest\n") << "and the console reads on after them";
  EXPECT_EQ(run("(portin 0 13 0)"), "\"\"");
  type("\xe3\x81\x82z");  // UTF-8 あ: the console's Shift-JIS
  EXPECT_EQ(run("(setq s (portin 0 13 \"1\" 3))"), "\"\x82\xa0z\"");
  close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(run("(portin 0)"), "\"\"") << "the end of input ends the read";
}

}  // namespace
