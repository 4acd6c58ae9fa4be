// ports_pty.h - pseudo-terminal pairs standing in for serial lines in the
// port tests: the interpreter opens the slave by name, the test plays the
// far end on the master.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tavports {

// The settings last handed to tcsetattr in this process. Linux pseudo-
// terminals always report 8 data bits and no parity whatever they were
// given, so those two are checked on what the line was asked for.
extern termios Lastset;
extern int Setcalls;

// Checks a line's framing and flow control against a case's expectations:
// speed, data bits and parity (on what was asked for), stop bits, odd
// parity, XON/XOFF both ways and RTS/CTS.
template <class Case>
void expectline(const termios &t, const Case &c) {
  EXPECT_EQ(cfgetospeed(&t), c.baud);
  EXPECT_EQ(Lastset.c_cflag & CSIZE, c.size);
  EXPECT_EQ((Lastset.c_cflag & PARENB) != 0, c.parenb);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
  EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
  EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonxoff);
  EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonxoff);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
}

struct Pty {
  int master = -1, slave = -1;
  std::string name;

  Pty() {
    char buf[256];
    if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;

  bool ok() const { return master >= 0 && !name.empty(); }

  // the line's settings as the far end sees them
  termios settings() const {
    termios t = {};
    tcgetattr(slave, &t);
    return t;
  }

  void send(const std::string &bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the far end receives until nothing more comes for quiet ms.
  std::string received(int quiet = 100) const {
    std::string all;
    char buf[4096];
    for (;;) {
      pollfd pf = {master, POLLIN, 0};
      if (poll(&pf, 1, quiet) <= 0) return all;
      ssize_t r = read(master, buf, sizeof buf);
      if (r <= 0) return all;
      all.append(buf, static_cast<size_t>(r));
    }
  }
};

inline double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tavports
