// fault_interrupt_test.cpp - a storm of console interrupts at random moments
// of evaluations, loads, runs and device waits, the program on a terminal of its own: it
// answers after each, the evaluation depth comes back, and the terminal's
// settings are as they were when it ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "scratch.h"

namespace {

class Terminal {
 public:
  // starts the program in dir on a new terminal; false when none can be had
  bool start(const std::string &dir) {
    struct winsize ws = {24, 80, 0, 0};
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TAV_CONSOLE", "utf-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("HOME", dir.c_str(), 1);
      execl(TAV_PROGRAM, "tav", (char *)nullptr);
      _exit(127);
    }
    return tcgetattr(master, &before) == 0;
  }

  // reads until the text appears after the read position, which then moves
  // past it; false after the timeout
  bool expect(const std::string &text, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t at = seen.find(text, pos);
      if (at != std::string::npos) {
        pos = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, (int)left.count()) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, (size_t)n);
    }
  }

  // types a line as a person would: a moment after the prompt showed, so
  // the line editor has the terminal before the first key arrives
  void type(const std::string &line) {
    usleep(20000);
    std::string l = line + "\r";
    ASSERT_EQ(write(master, l.data(), l.size()), (ssize_t)l.size());
  }

  // waits for the end of the program; its exit code, or -1
  int wait() {
    int status = 0;
    for (int i = 0; i < 3000; i++) {
      expect("\x01", 0);  // drain, so the program never blocks on output
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  int master = -1;
  pid_t pid = -1;
  struct termios before {};
  std::string seen;
  size_t pos = 0;
};

// how many levels the runaway recursion g reaches: its trace writes one
// line per level until the depth limit stops it
int depth(Terminal &t) {
  size_t from = t.seen.size();
  t.type("(trace 1) (g) (untrace)");
  if (!t.expect("LST<(untrace)", 60)) return -1;
  int n = 0;
  for (size_t at = t.seen.find("LST<(g)", from); at < t.pos; at = t.seen.find("LST<(g)", at + 1)) n++;
  return n;
}

std::string tail(const std::string &s) { return s.substr(s.size() > 600 ? s.size() - 600 : 0); }

TEST(FaultInterrupt, StormDuringEvaluationLoadRunAndDeviceWaits) {
  const std::string dir = tavtest::tempdir("tavstorm.");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/spin.TAV") << "(setq spun 0)\n(loop (setq spun (+ spun 1)))\n";
  std::ofstream(dir + "/deep.TAV") << "(begin (n))\n(h n)\n(end n)\n";

  Terminal t;
  ASSERT_TRUE(t.start(dir));
  ASSERT_TRUE(t.expect("TAV")) << tail(t.seen);
  t.type("(defun g () (g))");
  t.type("(defun h (n) (if (= n 0) (loop) (h (- n 1))))");
  ASSERT_TRUE(t.expect("\nh")) << tail(t.seen);
  const int reached = depth(t);
  ASSERT_GT(reached, 1000) << tail(t.seen);

  // an abandoned evaluation keeps the scratch values it had made, so the
  // work is light enough for a hundred interrupts to leave room
  const char *const work[] = {
      "(loop)", "(load \"spin\")", "(run \"spin\")", "(h 20)", "(run \"deep\" nil 10)",
      "(while t (setq x (list 1 2 3)))", "(let ((y 1)) (loop (setq y (+ y 1))))",
      // the waits of the devices: a long delay, the console port read raw
      // from this terminal, and MIDI rests of 25.5 s each
      "(delay 60)", "(portin 0)", "(midiq 0 \"FF-FF-\" 0)", "(progn (midiq 1 \"FF-\") (midiplay))",
  };
  const int kinds = (int)(sizeof work / sizeof work[0]);
  std::mt19937 rng(1993);
  std::uniform_int_distribution<int> delay(0, 40000);
  for (int i = 0; i < 100; i++) {
    SCOPED_TRACE(i);
    t.type(work[i % kinds]);
    // the interrupt falls in the evaluation: once the editor has taken the
    // whole line (an interrupt while a line is typed drops the half that
    // was read, and the rest would then run as a line of its own)
    ASSERT_TRUE(t.expect(std::string(work[i % kinds]) + "\r\n")) << tail(t.seen);
    usleep((useconds_t)delay(rng));
    ASSERT_EQ(kill(t.pid, SIGINT), 0);
    ASSERT_TRUE(t.expect("<<tav() ")) << tail(t.seen);
    ASSERT_TRUE(t.expect("TAV")) << tail(t.seen);
    // it answers, at the console, whatever it was doing
    std::string sum = std::to_string(50000 + i);
    t.type("(+ 50000 " + std::to_string(i) + ")");
    ASSERT_TRUE(t.expect("\n" + sum)) << tail(t.seen);
    ASSERT_TRUE(t.expect("TAV")) << tail(t.seen);
  }
  // the abandoned evaluations left no depth behind: g reaches as far again
  EXPECT_EQ(depth(t), reached) << tail(t.seen);
  t.type("(bye 7)");
  EXPECT_EQ(t.wait(), 7);
  struct termios after {};
  ASSERT_EQ(tcgetattr(t.master, &after), 0);
  EXPECT_EQ(after.c_lflag, t.before.c_lflag);
  EXPECT_EQ(after.c_iflag, t.before.c_iflag);
  EXPECT_EQ(after.c_oflag, t.before.c_oflag);
  EXPECT_EQ(memcmp(after.c_cc, t.before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0) << "the scratch directory stays: " << dir;
}

}  // namespace
