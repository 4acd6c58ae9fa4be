// console_longline_test.cpp - a line far longer than 255 bytes typed at a
// terminal comes through the line editor and the reader whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "scratch.h"

namespace {

struct Pty {
  int master = -1;
  pid_t pid = -1;
  std::string seen;

  bool start(const char *dir) {
    struct winsize ws = {24, 80, 0, 0};
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir) != 0) _exit(127);
      setenv("TAV_CONSOLE", "utf-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("TAV_LANG", "en", 1);
      setenv("HOME", dir, 1);
      execl(TAV_PROGRAM, "tav", (char *)nullptr);
      _exit(127);
    }
    return true;
  }
  // takes what the program wrote within ms milliseconds
  void drain(int ms) {
    struct pollfd p = {master, POLLIN, 0};
    char buf[65536];
    while (poll(&p, 1, ms) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      seen.append(buf, (size_t)n);
      ms = 0;
    }
  }
  bool expect(const std::string &text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      drain(50);
    }
    return true;
  }
  // the line editor has the terminal (in canonical mode the terminal itself
  // would cut a line at 4095 bytes before any program saw it)
  bool editing(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      struct termios t;
      if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      drain(10);
    }
  }
  // types in pieces, reading the editor's echo between them so that neither
  // side ever waits on the other
  void type(const std::string &text) {
    for (size_t at = 0; at < text.size(); at += 512) {
      std::string part = text.substr(at, 512);
      ASSERT_EQ(write(master, part.data(), part.size()), (ssize_t)part.size());
      drain(5);
    }
  }
  ~Pty() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

TEST(ConsoleLongLine, ATypedLineOf10KiBIsReadWhole) {
  std::string dir = tavtest::tempdir("tav-longline-");
  ASSERT_FALSE(dir.empty());
  {
    Pty t;
    ASSERT_TRUE(t.start(dir.c_str()));
    ASSERT_TRUE(t.expect("TAV", 30));
    ASSERT_TRUE(t.editing(30));
    // 600 forms of 17 bytes: cut anywhere, the count would come out short
    std::string line = "(setq n 0) ";
    for (int i = 0; i < 600; i++) line += "(setq n (1+ n)) ";
    t.type(line + "(list 'count n)\r");
    EXPECT_TRUE(t.expect("(count 600)", 60)) << t.seen.substr(t.seen.size() > 300 ? t.seen.size() - 300 : 0);
    EXPECT_EQ(t.seen.find("line too long"), std::string::npos);
    t.type("(bye)\r");
  }
  std::string rm = std::string("rm -rf '") + dir + "'";
  (void)!system(rm.c_str());
}

}  // namespace
