// The interpreter clock and delay: the tick counter starts at 0 on first
// use in steps of 0.05 s and stops at timstop; delay's waits, its 16-bit
// millisecond count and its ending by the interrupt flag.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "devices/clock.h"
#include "lisp.h"

namespace {

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// raises the interrupt flag after ms on a thread of its own
std::thread raiseafter(int ms) {
  return std::thread([ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Intflag = 1;
  });
}

TEST(Clock, StartsAtZeroOnFirstUseAndStopsAtTimstop) {
  timstop();
  EXPECT_EQ(timticks(), -1) << "not running before the first reading";
  EXPECT_EQ(timnow(), 0.0);
  EXPECT_GE(timticks(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_GE(timnow(), 0.1);
  timstop();
  EXPECT_EQ(timticks(), -1);
  EXPECT_EQ(timnow(), 0.0) << "starting again from 0";
  timstop();
}

TEST(Clock, ReadingsFollowTimeInSteps) {
  timstop();
  double a = timnow(), ta = seconds();
  for (int i = 0; i < 40; ++i) {
    double r = timnow();
    EXPECT_NEAR(r * 20, std::round(r * 20), 1e-9) << "a whole number of 0.05 s steps: " << r;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  double b = timnow(), tb = seconds();
  double elapsed = tb - ta;
  EXPECT_GE(elapsed, 1.0);
  // one step, and a little for being descheduled between the two clocks
  EXPECT_NEAR(b - a, elapsed, 0.075) << "within a step of the time that passed";
  timstop();
}

TEST(Clock, SleepEndsEarlyOnTheInterruptFlag) {
  Intflag = 0;
  double t0 = seconds();
  EXPECT_TRUE(timsleep(200));
  EXPECT_GE(seconds() - t0, 0.2);
  std::thread r = raiseafter(100);
  t0 = seconds();
  EXPECT_FALSE(timsleep(20000));
  r.join();
  EXPECT_LT(seconds() - t0, 3.0);
  Intflag = 0;
}

class Delay : public tavlisp::LispTest {};

TEST_F(Delay, WaitsAndGivesItsArgument) {
  struct Case {
    const char *form, *result;
    double least, most;  // seconds
  } cases[] = {
      {"(delay 0)", "0", 0, 0.5},
      {"(delay \"0.25\")", "\"0.25\"", 0.25, 2.0},
      {"(delay (/ 3 10))", "\"0.3\"", 0.3, 2.0},  // a real
      {"(delay 'abc)", "unk", 0, 0.5},
      {"(delay \"0.2xyz\")", "\"0.2xyz\"", 0.2, 2.0},
      {"(delay 1)", "1", 1.0, 3.0},
      {"(delay 66)", "66", 0.464, 2.5},            // 66000 ms: the low 16 bits are 464
      {"(delay \"65.6\")", "\"65.6\"", 0.064, 2.0},  // 65600 ms: 64
      {"(delay \"abc\")", "unk", 0, 0.5},
      {"(delay \"\")", "unk", 0, 0.5},
      {"(delay \"1e999\")", "\"1e999\"", 0, 0.5},  // no whole count of milliseconds
      {"(delay '(1))", "unk", 0, 0.5},
      {"(delay nil)", "unk", 0, 0.5},
      {"(delay (ref 1))", "unk", 0, 0.5},  // a LOC is no number of seconds here
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    double t0 = seconds();
    EXPECT_EQ(run(c.form), c.result);
    double waited = seconds() - t0;
    EXPECT_GE(waited, c.least);
    EXPECT_LT(waited, c.most);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(Delay, TwoSeconds) {
  double t0 = seconds();
  EXPECT_EQ(run("(delay 2)"), "2");
  double waited = seconds() - t0;
  EXPECT_GE(waited, 2.0);
  EXPECT_LT(waited, 4.0);
}

TEST_F(Delay, ReportsAMissingArgument) {
  EXPECT_EQ(run("(delay)"), "unk");
  EXPECT_EQ(errors(), "\n<<lspdelay() too few parameters>>\n");
}

TEST_F(Delay, KeepsNothingAndGivesACopy) {
  run("(setq s \"0.01\")");
  EXPECT_EQ(runsame("(delay s)"), "\"0.01\"");
  EXPECT_EQ(runsame("(delay \"x\")"), "unk");
  EXPECT_EQ(runsame("(list (delay s) s)"), "(\"0.01\" \"0.01\")");
}

TEST_F(Delay, AnInterruptEndsTheWait) {
  std::thread r = raiseafter(150);
  double t0 = seconds();
  EXPECT_THROW(run("(delay 30)"), Interrupt);
  r.join();
  EXPECT_LT(seconds() - t0, 3.0);
  Intflag = 0;
}

}  // namespace
