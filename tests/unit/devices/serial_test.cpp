// The serial layer on pseudo-terminal pairs: settings as the far end reads
// them back, refused settings, bytes both ways, a full line, reopening in
// place and the settings given back at close.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "devices/serial.h"
#include "ports_pty.h"

using tavports::Pty;

termios tavports::Lastset;
int tavports::Setcalls;

// Every tcsetattr of the process passes here on its way to the C library.
extern "C" int tcsetattr(int fd, int action, const termios *t) {
  using Real = int (*)(int, int, const termios *);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (t) tavports::Lastset = *t;
  ++tavports::Setcalls;
  return real ? real(fd, action, t) : -1;
}

namespace {

uint8_t Rx[256], Tx[256];

PortConfig config(int16_t speed, uint8_t data, uint8_t stop, uint8_t parity, uint8_t flow) {
  return PortConfig{speed, data, stop, parity, flow, 256, Rx, 256, Tx};
}

class Serial : public ::testing::Test {
 protected:
  Pty line, other;
  void SetUp() override {
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(other.ok());
    setenv("TAV_PORT1", line.name.c_str(), 1);
    setenv("TAV_PORT2", other.name.c_str(), 1);
    unsetenv("TAV_PORT3");
  }
  void TearDown() override {
    for (int ch = 0; ch < SERCHANNELS; ++ch) serclose(ch);
    unsetenv("TAV_PORT1");
    unsetenv("TAV_PORT2");
  }
  // every byte waiting on the channel
  std::string takeall(int ch, int *status = nullptr) {
    std::string got;
    uint8_t b;
    for (int s; (s = serget(ch, &b)) != 0;) {
      got.push_back(static_cast<char>(b));
      if (status) *status = s;
    }
    return got;
  }
};

TEST_F(Serial, SettingsReachTheLine) {
  struct Case {
    int16_t speed;
    uint8_t data, stop, parity, flow;
    speed_t baud;
    tcflag_t size;
    bool cstopb, parenb, parodd, xonxoff, rtscts;
  } cases[] = {
      {7, 3, 0, 0, 1, B9600, CS8, false, false, false, true, false},
      {2, 2, 2, 1, 0, B300, CS7, true, true, false, false, false},
      {3, 3, 0, 2, 2, B600, CS8, false, true, true, false, true},
      {4, 2, 0, 0, 0, B1200, CS7, false, false, false, false, false},
      {5, 3, 2, 2, 1, B2400, CS8, true, true, true, true, false},
      {6, 3, 0, 1, 2, B4800, CS8, false, true, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "speed code " << c.speed);
    PortConfig cfg = config(c.speed, c.data, c.stop, c.parity, c.flow);
    ASSERT_EQ(seropen(0, &cfg), 0);
    termios t = line.settings();
    tavports::expectline(t, c);
    EXPECT_EQ(cfgetispeed(&t), c.baud);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "the line is raw";
    serclose(0);
  }
}

TEST_F(Serial, RefusedSettingsOpenNothing) {
  struct Case {
    const char *why;
    int ch;
    PortConfig cfg;
  } cases[] = {
      {"1.5 stop bits", 0, config(7, 3, 1, 0, 0)},
      {"data code 4", 0, config(7, 4, 0, 0, 0)},
      {"stop code 3", 0, config(7, 3, 3, 0, 0)},
      {"parity code 3", 0, config(7, 3, 0, 3, 0)},
      {"flow code 3", 0, config(7, 3, 0, 0, 3)},
      {"speed code 8", 0, config(8, 3, 0, 0, 0)},
      {"speed code 1", 0, config(1, 3, 0, 0, 0)},
      {"receive size 1", 0, PortConfig{7, 3, 0, 0, 0, 1, Rx, 256, Tx}},
      {"send size 0", 0, PortConfig{7, 3, 0, 0, 0, 256, Rx, 0, Tx}},
      {"no receive buffer", 0, PortConfig{7, 3, 0, 0, 0, 256, nullptr, 256, Tx}},
      {"RTS/CTS on an extension channel", 1, config(7, 3, 0, 0, 2)},
      {"extension channel 2 not named", 2, config(7, 3, 0, 0, 0)},
      {"no such channel", 3, config(7, 3, 0, 0, 0)},
      {"no such channel", -1, config(7, 3, 0, 0, 0)},
  };
  termios before = line.settings();
  int calls = tavports::Setcalls;
  for (const Case &c : cases) {
    EXPECT_NE(seropen(c.ch, &c.cfg), 0) << c.why;
    EXPECT_FALSE(serisopen(c.ch)) << c.why;
  }
  EXPECT_EQ(line.settings().c_lflag, before.c_lflag) << "the line was not touched";
  EXPECT_EQ(tavports::Setcalls, calls) << "no settings were tried";
  PortConfig good = config(7, 3, 0, 0, 0);
  setenv("TAV_PORT1", "/nonexistent/tty", 1);
  EXPECT_NE(seropen(0, &good), 0) << "a device that does not exist";
  setenv("TAV_PORT1", "/dev/null", 1);
  EXPECT_NE(seropen(0, &good), 0) << "a device that is no terminal";
  EXPECT_FALSE(serisopen(0));
}

TEST_F(Serial, PathsComeFromTheEnvironment) {
  EXPECT_EQ(std::string(serpath(0)), line.name);
  EXPECT_EQ(std::string(serpath(1)), other.name);
  EXPECT_EQ(serpath(2), nullptr);
  unsetenv("TAV_PORT1");
  EXPECT_EQ(std::string(serpath(0)), "/dev/ttyS0");
  setenv("TAV_PORT2", "", 1);
  EXPECT_EQ(serpath(1), nullptr);
}

TEST_F(Serial, EveryByteValueGoesOutAndComesIn) {
  PortConfig cfg = config(7, 3, 0, 0, 0);
  ASSERT_EQ(seropen(0, &cfg), 0);
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (unsigned char c : all) ASSERT_EQ(serput(0, c), 0);
  EXPECT_EQ(line.received(), all);
  line.send(all);
  std::string got;
  int status = 0;
  uint8_t b;
  for (double end = tavports::seconds() + 5; got.size() < all.size() && tavports::seconds() < end;) {
    int s = serget(0, &b);
    if (s == 0) continue;
    got.push_back(static_cast<char>(b));
    status = s;
    EXPECT_EQ(s, SERBYTE | SERDSR) << "a pseudo-terminal is always ready";
  }
  EXPECT_EQ(got, all);
  EXPECT_NE(status, 0);
  EXPECT_EQ(serget(0, &b), 0) << "nothing more is waiting";
}

TEST_F(Serial, AFullLineRefusesBytesUntilItDrains) {
  PortConfig cfg = config(7, 3, 0, 0, 0);
  ASSERT_EQ(seropen(0, &cfg), 0);
  long sent = 0;
  while (sent < (1L << 22) && serput(0, 'x') == 0) ++sent;
  ASSERT_LT(sent, 1L << 22) << "the line never filled";
  EXPECT_GT(sent, 0);
  std::string got = line.received(200);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LE(got.size(), static_cast<size_t>(sent)) << "a refused byte is dropped";
  EXPECT_EQ(serput(0, 'y'), 0) << "room again once the far end has read";
  EXPECT_EQ(serput(5, 'y'), 1) << "no such channel";
  EXPECT_EQ(serput(2, 'y'), 1) << "a closed channel";
}

TEST_F(Serial, ReopeningSetsTheLineAgainInPlace) {
  PortConfig cfg = config(7, 3, 0, 0, 1);
  ASSERT_EQ(seropen(0, &cfg), 0);
  line.send("abcdef");
  uint8_t b = 0;
  int s = 0;
  for (double end = tavports::seconds() + 5; s == 0 && tavports::seconds() < end;) s = serget(0, &b);
  ASSERT_NE(s, 0);
  EXPECT_EQ(b, 'a');
  PortConfig slow = config(2, 2, 2, 2, 0);
  ASSERT_EQ(seropen(0, &slow), 0);
  termios t = line.settings();
  EXPECT_EQ(cfgetospeed(&t), B300);
  EXPECT_EQ(tavports::Lastset.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(takeall(0), "bcdef") << "bytes already received are kept";
  PortConfig bad = config(7, 3, 1, 0, 0);
  EXPECT_NE(seropen(0, &bad), 0);
  EXPECT_TRUE(serisopen(0)) << "a refused reopening leaves the channel as it was";
  EXPECT_EQ(cfgetospeed(&(t = line.settings())), B300);
}

TEST_F(Serial, ClosingGivesTheLineItsOldSettings) {
  termios before = line.settings();
  PortConfig cfg = config(2, 2, 2, 1, 1);
  ASSERT_EQ(seropen(0, &cfg), 0);
  PortConfig again = config(5, 3, 0, 0, 0);
  ASSERT_EQ(seropen(0, &again), 0);  // the saved settings survive a reopening
  serclose(0);
  EXPECT_FALSE(serisopen(0));
  termios after = line.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  uint8_t b;
  EXPECT_EQ(serget(0, &b), 0) << "a closed channel gives nothing";
  serclose(0);  // closing twice is harmless
}

TEST_F(Serial, ExtensionChannelsAreLinesOfTheirOwn) {
  PortConfig a = config(7, 3, 0, 0, 0), b = config(4, 2, 0, 0, 1);
  ASSERT_EQ(seropen(0, &a), 0);
  ASSERT_EQ(seropen(1, &b), 0);
  ASSERT_EQ(serput(1, 'e'), 0);
  ASSERT_EQ(serput(0, 'm'), 0);
  EXPECT_EQ(other.received(), "e");
  EXPECT_EQ(line.received(), "m");
  termios t = other.settings();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_NE(t.c_iflag & IXON, 0u);
}

}  // namespace
