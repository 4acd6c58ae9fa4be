// The port builtins on pseudo-terminal pairs: what portopen asks of the
// line, bytes out and in, the end of a read by terminator, size and
// inter-byte timeout, echo to another port, the reports and portclose.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "devices/ports.h"
#include "lisp.h"
#include "ports_pty.h"

using tavports::Pty;
using tavports::seconds;

namespace {

class Ports : public tavlisp::LispTest {
 protected:
  Pty one, two;
  void SetUp() override {
    tavlisp::LispTest::SetUp();
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    setenv("TAV_PORT1", one.name.c_str(), 1);
    setenv("TAV_PORT2", two.name.c_str(), 1);
    unsetenv("TAV_PORT3");
  }
  void TearDown() override {
    prtclose();
    unsetenv("TAV_PORT1");
    unsetenv("TAV_PORT2");
    Intflag = 0;
    tavlisp::LispTest::TearDown();
  }
};

TEST_F(Ports, OpenTranslatesItsArguments) {
  struct Case {
    const char *form;
    speed_t baud;
    tcflag_t size;
    bool cstopb, parenb, parodd, xonxoff, rtscts;
  } cases[] = {
      {"(portopen)", B9600, CS8, false, false, false, true, false},
      {"(portopen 1 9600)", B9600, CS8, false, false, false, true, false},
      {"(portopen 1 1234)", B9600, CS8, false, false, false, true, false},
      {"(portopen 1 300 7 2 1 0)", B300, CS7, true, true, true, false, false},
      {"(portopen 1 600 8 1 2 2)", B600, CS8, false, true, false, false, true},
      {"(portopen 1 1200 7 1 0 1)", B1200, CS7, false, false, false, true, false},
      {"(portopen 1 2400 9 3 5 7)", B2400, CS8, false, false, false, true, false},
      {"(portopen 1 4800 'a \"b\" nil t)", B4800, CS8, false, false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    ASSERT_EQ(run(c.form), "t");
    tavports::expectline(one.settings(), c);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(Ports, OpenResults) {
  struct Case {
    const char *form, *result;
  } cases[] = {
      {"(portopen 0)", "t"},
      {"(portopen 0 1 2 3 4 5)", "t"},
      {"(portopen 5)", "nil"},
      {"(portopen -1)", "nil"},
      {"(portopen 4 300)", "nil"},
      {"(portopen 2 9600 8 1 0 2)", "nil"},  // the extension lines have no RTS/CTS
      {"(portopen 3)", "nil"},               // TAV_PORT3 names no line
      {"(portopen 1 9600 8 15)", "nil"},     // 1.5 stop bits
      {"(portopen 2 9600 8 1 0 1)", "t"},
      {"(portopen 1 9600 8 1 0 2)", "t"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.form), c.result) << c.form;
  EXPECT_EQ(errors(), "") << "portopen reports nothing";
  const PortConfig *cfg = prtconfig(1);
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(cfg->speed, 7);
  EXPECT_EQ(cfg->flow, 2);
  EXPECT_EQ(cfg->rxsize, 256);
  EXPECT_EQ(cfg->txsize, 256);
}

TEST_F(Ports, AReopeningThatFailsClosesThePort) {
  ASSERT_EQ(run("(portopen 1 300)"), "t");
  one.send("kept");
  EXPECT_EQ(run("(portopen 1 2400 8 1 0 0)"), "t");
  termios t = one.settings();
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_EQ(run("(portin 1 -1 \"0.5\" 4)"), "\"kept\"") << "reopened in place";
  EXPECT_EQ(run("(portopen 1 9600 8 15)"), "nil");
  EXPECT_EQ(run("(portout 1 \"a\")"), "unk");
  EXPECT_NE(errors().find("<<lspportout() can't use port>>"), std::string::npos);
  EXPECT_EQ(prtconfig(1)->rxbuf, nullptr) << "buffers released";
  EXPECT_EQ(one.settings().c_lflag & ICANON, static_cast<tcflag_t>(ICANON))
      << "the line has its old settings";
}

TEST_F(Ports, ReportsInTheirOrder) {
  struct Case {
    const char *form, *report;
  } cases[] = {
      {"(portout 4 \"a\")", "wrong port No."},
      {"(portout -1 \"a\")", "wrong port No."},
      {"(portout 4 5)", "wrong port No."},
      {"(portout 1 \"a\")", "can't use port"},
      {"(portout 1 5)", "can't use port"},
      {"(portout 0 5)", "no string"},
      {"(portout 0 '(a))", "no string"},
      {"(portout 0)", "no string"},
      {"(portin 4)", "wrong port No."},
      {"(portin -3 13 0)", "wrong port No."},
      {"(portin 2 13 0 300)", "can't use port"},
      {"(portin 0 13 -1 300)", "wrong size"},
      {"(portin 0 13 -1 257)", "wrong size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    std::string before = errors();
    EXPECT_EQ(run(c.form), "unk");
    std::string more = errors().substr(before.size());
    const char *routine = std::string(c.form).find("portout") != std::string::npos ? "lspportout" : "lspportin";
    EXPECT_EQ(more, "\n<<" + std::string(routine) + "() " + c.report + ">>\n");
  }
}

TEST_F(Ports, OutSendsEveryByte) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  EXPECT_EQ(run("(portout 1 \"abc\")"), "t");
  EXPECT_EQ(one.received(), "abc");
  EXPECT_EQ(run("(portout 1 (strfrc 0 255 10 13 26 17 19))"), "t");
  EXPECT_EQ(one.received(), std::string("\0\xff\n\r\x1a\x11\x13", 7));
  EXPECT_EQ(run("(portout 1 'sym)"), "t");
  EXPECT_EQ(one.received(), "sym");
  EXPECT_EQ(run("(portout 1 \"\")"), "t");
  EXPECT_EQ(errors(), "");
}

TEST_F(Ports, OutIsNilWhenTheLineRefusesAByte) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  run("(setq s \"0123456789012345678901234567890123456789012345678901234567890123456789\")");
  std::string r;
  int rounds = 0;
  while (rounds < 20000 && (r = run("(portout 1 s)")) == "t") ++rounds;
  ASSERT_EQ(r, "nil") << "the line never filled";
  EXPECT_GT(one.received(200).size(), 0u);
  EXPECT_EQ(run("(portout 1 s)"), "t") << "room again once the far end has read";
}

TEST_F(Ports, InEndsAtTheTerminatorAndTheSize) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  struct Case {
    const char *sent, *form, *result;
  } cases[] = {
      {"hello\rworld", "(portin 1)", "\"hello\""},
      {"", "(portin 1 -1 0)", "\"w\""},  // one poll: the byte waiting
      {"", "(portin 1 -1 -1 4)", "\"orld\""},
      {"abcdef", "(portin 1 -1 -1 3)", "\"abc\""},
      {"", "(portin 1 -1 -1 0)", "\"d\""},  // size 0 still stores one byte
      {"", "(portin 1 101 -1 0)", "\"\""},  // unless the terminator comes first
      {"", "(portin 1 -1 0)", "\"f\""},
      {"", "(portin 1 -1 0)", "\"\""},  // nothing waiting
      {"xy,z", "(portin 1 44)", "\"xy\""},
      {"", "(portin 1 (ref 0) -1 1)", "\"z\""},  // a LOC reads as its number
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    if (*c.sent) one.send(c.sent);
    if (*c.sent) usleep(50000);
    EXPECT_EQ(run(c.form), c.result);
  }
  std::string all;
  for (int i = 1; i <= 300; ++i) all.push_back(static_cast<char>('a' + i % 26));
  one.send(all);
  EXPECT_EQ(run("(strlen (portin 1 13 -1 -5))"), "256") << "a negative size reads 256 bytes";
  EXPECT_EQ(run("(strlen (portin 1 13 \"0.3\"))"), "44");
  EXPECT_EQ(errors(), "");
}

TEST_F(Ports, TheTimeoutCountsFromTheLastByte) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  double t0 = seconds();
  EXPECT_EQ(run("(portin 1 13 \"0.3\")"), "\"\"");
  double waited = seconds() - t0;
  EXPECT_GE(waited, 0.25);
  EXPECT_LT(waited, 3.0);
  std::thread far([this] {
    usleep(300000);
    one.send("a");
    usleep(300000);
    one.send("b");
  });
  t0 = seconds();
  EXPECT_EQ(run("(portin 1 13 \"0.5\")"), "\"ab\"");
  waited = seconds() - t0;
  far.join();
  // from the start it would end after 0.5 s; after the last byte about 1.1 s
  EXPECT_GE(waited, 0.95);
  EXPECT_LT(waited, 5.0);
  EXPECT_EQ(run("(portin 1 13 t)"), "\"\"") << "t reads as a timeout of 0";
}

TEST_F(Ports, InEchoesToAnotherPort) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  one.send("xy\r");
  EXPECT_EQ(run("(portin 1 13 -1 -1 2)"), "\"xy\"");
  EXPECT_EQ(two.received(), "") << "port 2 is not open: no echo";
  ASSERT_EQ(run("(portopen 2 9600 8 1 0 0)"), "t");
  one.send("xy\rpqr");
  EXPECT_EQ(run("(portin 1 13 -1 -1 2)"), "\"xy\"");
  EXPECT_EQ(two.received(), "xy") << "the terminator is not echoed";
  EXPECT_EQ(run("(portin 1 13 -1 2 2)"), "\"pq\"");
  EXPECT_EQ(two.received(), "p") << "nor the byte that fills the size";
  two.send("back");
  EXPECT_EQ(run("(portin 2 -1 \"0.3\" -1 1)"), "\"back\"");
  EXPECT_EQ(one.received(), "back");
  EXPECT_EQ(run("(portin 1 -1 0 -1 5)"), "\"r\"") << "an echo port out of range echoes nothing";
}

TEST_F(Ports, CloseClosesEverySerialPort) {
  termios before = one.settings();
  ASSERT_EQ(run("(portopen 1 300 7)"), "t");
  ASSERT_EQ(run("(portopen 2 1200)"), "t");
  EXPECT_EQ(run("(portclose)"), "t");
  EXPECT_EQ(run("(portout 1 \"a\")"), "unk");
  EXPECT_EQ(run("(portin 2 13 0)"), "unk");
  EXPECT_EQ(run("(portout 0 \"\")"), "t") << "the console stays open";
  std::string e = errors();
  EXPECT_NE(e.find("<<lspportout() can't use port>>"), std::string::npos);
  EXPECT_NE(e.find("<<lspportin() can't use port>>"), std::string::npos);
  termios after = one.settings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(run("(portclose)"), "t");
  EXPECT_EQ(run("(portopen 1)"), "t") << "and opens again";
}

TEST_F(Ports, AnInterruptEndsAWaitingRead) {
  ASSERT_EQ(run("(portopen 1 9600 8 1 0 0)"), "t");
  std::thread raiser([] {
    usleep(200000);
    Intflag = 1;
  });
  double t0 = seconds();
  EXPECT_THROW(run("(portin 1)"), Interrupt);
  raiser.join();
  EXPECT_LT(seconds() - t0, 3.0);
  Intflag = 0;
}

}  // namespace
