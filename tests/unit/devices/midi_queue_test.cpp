// midi_queue_test.cpp - the MIDI queue builtins with nothing connected to
// the interface: what midiq, midirest, midispace, midiinter and midiplay
// give, the ring of 128 places, groups of the event text that are skipped,
// rests waited out (or not) on the clock, and an interrupt ending a wait.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "devices/clock.h"
#include "devices/midi.h"
#include "lisp.h"

namespace {

using tavlisp::LispTest;

class MidiQueues : public LispTest {
 public:
  void SetUp() override {
    unsetenv("TAV_MIDI");
    unsetenv("TAV_MIDI_FILE");
    LispTest::SetUp();
    ASSERT_EQ(midarea(4), 0);
  }
  void TearDown() override {
    midfree();
    LispTest::TearDown();
  }
  // empty queues and the first rest unit, as at start-up
  void fresh() {
    midfree();
    ASSERT_EQ(midarea(4), 0);
  }
  // the text of n groups "00:"
  static std::string groups(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "00:";
    return s;
  }
  double seconds(const std::string &program) {
    auto t0 = std::chrono::steady_clock::now();
    last = run(program.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::string last;
};

using Case = tavlisp::LeakCase;  // a program line and its printed result

TEST_F(MidiQueues, QueueingAndCounts) {
  const Case cases[] = {
      {"(midiq 0 \"90:3C:64:\")", "125"},
      {"(midiq 0 \"90:3C:64:\") (midirest 0)", "3"},
      {"(midiq 0 \"90:3C:64:\") (midispace 0)", "125"},
      {"(midiq 0 \"90:3C:64:\") (midiq 0 \"0A-\")", "124"},
      {"(midiq 0 \"90:\") (list (midirest 1) (midispace 1))", "(0 128)"},
      {"(midiq 0 \"\")", "-1"},
      {"(midiq 0 \"\") (midirest 0)", "0"},
      {"(midiq 0 12)", "unk"},
      {"(midiq 0 12) (midirest 0)", "0"},
      {"(midiq 3 \"90:\")", "127"},
      {"(midiq 4 \"90:\")", "unk"},
      {"(midiq -1 \"90:\")", "unk"},
      {"(midiq \"0\" \"90:\")", "unk"},
      {"(midiq nil \"90:\")", "unk"},
      {"(midiq)", "unk"},
      {"(list (midirest 9) (midispace 9) (midirest 4) (midispace -1) (midirest))",
       "(unk unk unk unk unk)"},
      // a queue number is read as 16 bits
      {"(midiq 65536 \"90:\") (midirest 0)", "1"},
      {"(midirest 65540)", "unk"},
      // any type character is queued; lower-case digits are read
      {"(midiq 0 \"41x42:ff*\") (midirest 0)", "3"},
      // skipped groups: not two hex digits, or a short last group
      {"(midiq 0 \"9G:3C:\") (midirest 0)", "1"},
      {"(midiq 0 \" 1:+1:0x:-1-\") (midirest 0)", "0"},
      {"(midiq 0 \"3C:6\")", "127"},
      {"(midiq 0 \"3C:64\") (midirest 0)", "1"},
      {"(midiq 0 \"zz:\")", "-1"},
      {"(midiq 0 \"zz:90:zz:\")", "127"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    EXPECT_EQ(run(c.text), c.result);
  }
  EXPECT_EQ(errors(), "") << "no MIDI builtin reports an error";
}

TEST_F(MidiQueues, TheRingHolds128Events) {
  std::string g64 = groups(64);
  std::string setup = "(setq g64 \"" + g64 + "\")";
  const Case cases[] = {
      {"(midiq 0 (strcat g64 g64))", "0"},
      {"(midiq 0 (strcat g64 g64)) (midiq 0 \"90:\")", "-1"},
      {"(midiq 0 (strcat g64 g64)) (midiq 0 \"90:\") (midirest 0)", "128"},
      {"(midiq 0 (strcat g64 g64 \"90:91:\"))", "-1"},
      {"(midiq 0 (strcat g64 g64 \"90:91:\")) (list (midirest 0) (midispace 0))", "(128 0)"},
      {"(midiq 0 (strcat g64 g64)) (midiq 0 nil 0) (midiq 0 (strcat g64 g64))", "0"},
      // the ring wraps: after 64 played, 128 fit again from place 64 on
      {"(midiq 0 g64) (midiq 0 nil 0) (midiq 0 (strcat g64 g64))", "0"},
      {"(midiq 0 g64) (midiq 0 nil 0) (midiq 0 (strcat g64 g64 \"90:\"))", "-1"},
      // (midiplay 0) plays nothing
      {"(midiq 0 g64) (midiplay 0) (midirest 0)", "64"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    run(setup.c_str());
    EXPECT_EQ(run(c.text), c.result);
  }
}

TEST_F(MidiQueues, RingPlacesAreReusedInOrder) {
  MidiQueue *q = midqueue(0);
  ASSERT_NE(q, nullptr);
  uint8_t t, d;
  EXPECT_EQ(midget(q, &t, &d), -1);
  // round after round, the oldest event comes out first
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 100; i++) EXPECT_EQ(midput(q, ':', (uint8_t)(round + i)), 127 - i);
    for (int i = 0; i < 100; i++) {
      ASSERT_EQ(midget(q, &t, &d), 99 - i);
      EXPECT_EQ(t, ':');
      EXPECT_EQ(d, (uint8_t)(round + i));
    }
  }
  EXPECT_EQ(midqueue(4), nullptr);
  EXPECT_EQ(midqueue(-1), nullptr);
}

// Rests are timed on the interpreter clock; a clock that went back (it was
// stopped and started again from 0) ends a rest at once.
TEST_F(MidiQueues, RestTimingOnTheClock) {
  MidiQueue *q = midqueue(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(midready(q), 0) << "no rest at first";
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  midhold(q, 200);  // 20 s
  EXPECT_GE(q->last, 0.1);
  EXPECT_DOUBLE_EQ(q->due, q->last + 200 * 0.1);
  EXPECT_EQ(midready(q), -1);
  timstop();
  EXPECT_EQ(midready(q), 1);
  EXPECT_DOUBLE_EQ(q->due, q->last);
  EXPECT_LT(q->last, 0.1);
  EXPECT_EQ(midready(q), 0);
  // a rest of 0 units is over at once
  midhold(q, 0);
  EXPECT_EQ(midready(q), 0);
}

struct UnitCase {
  const char *program, *result;
  double unit;
};

TEST_F(MidiQueues, RestUnit) {
  const UnitCase cases[] = {
      {"(midiinter \"0.5\")", "\"0.5\"", 0.5},
      {"(midiinter 2)", "2", 2.0},
      {"(midiinter (/ 1 4))", "\"0.25\"", 0.25},
      {"(midiinter 'x)", "x", 0.0},
      {"(midiinter t)", "t", 0.0},
      {"(midiinter '(1))", "(1)", 0.0},
      {"(midiinter)", "unk", 0.1},
      {"(midiinter nil)", "unk", 0.1},
      {"(midiinter (midirest 9))", "unk", 0.1},
      {"(midiinter 2) (midiinter)", "unk", 2.0},
  };
  for (const UnitCase &c : cases) {
    SCOPED_TRACE(c.program);
    fresh();
    EXPECT_EQ(run(c.program), c.result);
    EXPECT_DOUBLE_EQ(midunit(), c.unit);
  }
}

TEST_F(MidiQueues, PlayingWithoutWaits) {
  const Case cases[] = {
      {"(midiplay 1)", "0"},
      {"(midiplay)", "0"},
      {"(midiq 0 \"90:3C:\") (midiplay 0)", "0"},
      {"(midiq 0 \"90:3C:\") (midiplay 0) (midirest 0)", "2"},
      {"(midiq 0 \"90:3C:\") (midiplay 1) (midirest 0)", "0"},
      {"(midiq 0 \"90:3C:\") (midiq 0 nil 0)", "0"},
      {"(midiq 0 \"90:3C:\") (midiq 0 nil 0) (midirest 0)", "0"},
      // one pass stops at a rest: 1 when one started
      {"(midiinter 5) (midiq 0 \"90:01-80:\") (midiplay 1)", "1"},
      {"(midiinter 5) (midiq 0 \"90:01-80:\") (midiplay 1) (midirest 0)", "1"},
      // a resting queue: -1, nothing taken
      {"(midiinter 5) (midiq 0 \"90:01-80:\") (midiplay 1) (midiplay 1)", "-1"},
      {"(midiinter 5) (midiq 0 \"90:01-80:\") (midiplay 1) (midiplay 3) (midirest 0)", "1"},
      // the last nonzero result of the pass: queue 1 started a rest after
      // queue 0 ran empty
      {"(midiinter 5) (midiq 0 \"90:\") (midiq 1 \"91:01-\") (midiplay 1)", "1"},
      // a final rest is not waited for by midiplay
      {"(midiinter 5) (midiq 0 \"90:01-\") (midiplay)", "0"},
      // a rest of 0 units is over at once
      {"(midiq 0 \"90:00-80:00-\") (midiq 0 nil 0) (midirest 0)", "0"},
      {"(midiq 0 \"90:00-80:\") (midiplay)", "0"},
      // a negative number of passes is no limit
      {"(midiq 0 \"90:00-80:00-81:\") (midiplay -5) (midirest 0)", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    double s = seconds(c.text);
    EXPECT_EQ(last, c.result);
    EXPECT_LT(s, 3.0) << "nothing here waits out a rest of 5 s";
  }
}

struct TimedCase {
  const char *program, *result;
  double least, most;
};

TEST_F(MidiQueues, RestsAreWaitedOut) {
  const TimedCase cases[] = {
      {"(midiq 0 \"03-\" 0)", "0", 0.25, 3.0},
      {"(midiinter \"0.05\") (midiq 0 \"90:02-80:04-\" 0)", "0", 0.25, 3.0},
      {"(midiq 0 \"90:02-80:\") (midiq 1 \"91:04-81:\") (midiplay)", "0", 0.35, 3.0},
      // the final rest of queue 1 is not waited for
      {"(midiq 0 \"90:03-80:\") (midiq 1 \"91:08-\") (midiplay)", "0", 0.25, 0.75},
  };
  for (const TimedCase &c : cases) {
    SCOPED_TRACE(c.program);
    fresh();
    double s = seconds(c.program);
    EXPECT_EQ(last, c.result);
    EXPECT_GE(s, c.least);
    EXPECT_LT(s, c.most);
  }
}

// The clock has 0.05 s steps; a rest waited out sleeps between them rather
// than spinning: the process's CPU time stays well under the time waited.
TEST_F(MidiQueues, WaitingSleeps) {
  std::clock_t c0 = std::clock();
  double s = seconds("(midiq 0 \"05-\") (midiq 1 \"03-00:\") (midiq 0 nil 0) (midiplay)");
  double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
  EXPECT_EQ(last, "0");
  EXPECT_GE(s, 0.45);
  EXPECT_LT(cpu, 0.5 * s);
}

// An interrupt during a wait of 255 s ends it at once, by unwinding.
TEST_F(MidiQueues, InterruptEndsAWait) {
  const char *programs[] = {
      "(midiinter 1) (midiq 0 \"FF-\" 0)",
      "(midiinter 1) (midiq 0 \"FF-90:\") (midiq 1 \"FF-91:\") (midiplay)",
      "(midiinter 1) (midiq 0 \"FF-90:\") (midiplay 1000000)",
  };
  for (const char *p : programs) {
    SCOPED_TRACE(p);
    fresh();
    std::thread raiser([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Intflag = 1;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(run(p), Interrupt);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    raiser.join();
    EXPECT_LT(s, 5.0);
    Intflag = 0;
    Evaldepth = 0;
  }
}

}  // namespace
