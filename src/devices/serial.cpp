// serial.cpp - the serial channels on Linux. The kernel queues output, so a
// put is one non-blocking write; input is read in chunks into the port's
// receive buffer, each chunk with the data-set-ready state seen when it was
// read, and handed out a byte at a time.
#include "devices/serial.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Channel {
  int fd;  // -1 while closed
  termios saved;  // the line's settings before the first open
  uint8_t *rx;
  int16_t rxsize;
  int16_t head, tail;  // bytes rx[head..tail) are waiting
  int status;          // of the waiting bytes
};

Channel Chans[SERCHANNELS] = {{-1, {}, nullptr, 0, 0, 0, 0},
                              {-1, {}, nullptr, 0, 0, 0, 0},
                              {-1, {}, nullptr, 0, 0, 0, 0}};

const char *const Envnames[SERCHANNELS] = {"TAV_PORT1", "TAV_PORT2", "TAV_PORT3"};

const speed_t Speeds[] = {B300, B600, B1200, B2400, B4800, B9600};  // codes 2 to 7
const tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};                       // codes 0 to 3

bool validch(int ch) { return ch >= 0 && ch < SERCHANNELS; }

// The codes the layer accepts, and the line settings they stand for.
bool settings(int ch, const PortConfig *cfg, termios *t) {
  if (!cfg || cfg->speed < 2 || cfg->speed > 7 || cfg->data > 3 || cfg->stop > 2 ||
      cfg->parity > 2 || cfg->flow > 2 || cfg->rxsize < 2 || cfg->txsize == 0 || !cfg->rxbuf ||
      !cfg->txbuf)
    return false;
  if (cfg->stop == 1) return false;             // Linux lines know no 1.5 stop bits
  if (ch != 0 && cfg->flow == 2) return false;  // the extension channels have no RTS/CTS
  cfmakeraw(t);
  t->c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  t->c_cflag |= CREAD | CLOCAL | Sizes[cfg->data];
  if (cfg->stop == 2) t->c_cflag |= CSTOPB;
  if (cfg->parity == 1) t->c_cflag |= PARENB;
  if (cfg->parity == 2) t->c_cflag |= PARENB | PARODD;
  t->c_iflag &= ~(IXON | IXOFF | IXANY);
  if (cfg->flow == 1) t->c_iflag |= IXON | IXOFF;
  if (cfg->flow == 2) t->c_cflag |= CRTSCTS;
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, Speeds[cfg->speed - 2]);
  cfsetospeed(t, Speeds[cfg->speed - 2]);
  return true;
}

// Data set ready: the modem line where the device has one; a line without
// modem lines (a pseudo-terminal) counts as always ready.
bool dsr(int fd) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) == 0) return (bits & TIOCM_DSR) != 0;
  return errno == ENOTTY || errno == EINVAL;
}

int openline(int ch, termios *t) {
  const char *path = serpath(ch);
  if (!path) return -1;
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios old;
  if (tcgetattr(fd, &old) != 0 || tcsetattr(fd, TCSANOW, t) != 0) {
    close(fd);
    return -1;
  }
  Chans[ch].saved = old;
  return fd;
}

// Takes what the line holds into the receive buffer, once it is empty.
void refill(Channel *c) {
  if (c->head < c->tail) return;
  c->head = c->tail = 0;
  ssize_t r;
  do r = read(c->fd, c->rx, static_cast<size_t>(c->rxsize));
  while (r < 0 && errno == EINTR);
  if (r <= 0) return;
  c->tail = static_cast<int16_t>(r);
  c->status = SERBYTE | (dsr(c->fd) ? SERDSR : 0);
}

}  // namespace

const char *serpath(int ch) {
  if (!validch(ch)) return nullptr;
  const char *p = getenv(Envnames[ch]);
  if (p && *p) return p;
  return ch == 0 ? "/dev/ttyS0" : nullptr;
}

int seropen(int ch, const PortConfig *cfg) {
  if (!validch(ch)) return 1;
  termios t = {};
  Channel *c = &Chans[ch];
  if (c->fd >= 0) {
    // in place: the descriptor, the saved settings and the waiting bytes stay
    if (tcgetattr(c->fd, &t) != 0 || !settings(ch, cfg, &t)) return 1;
    if (tcsetattr(c->fd, TCSANOW, &t) != 0) return 1;
  } else {
    if (!serpath(ch) || !settings(ch, cfg, &t)) return 1;
    int fd = openline(ch, &t);
    if (fd < 0) return 1;
    c->fd = fd;
    c->head = c->tail = 0;
  }
  if (c->rx != cfg->rxbuf || c->rxsize != cfg->rxsize) c->head = c->tail = 0;
  c->rx = cfg->rxbuf;
  c->rxsize = cfg->rxsize;
  return 0;
}

void serclose(int ch) {
  if (!validch(ch) || Chans[ch].fd < 0) return;
  Channel *c = &Chans[ch];
  tcsetattr(c->fd, TCSANOW, &c->saved);
  close(c->fd);
  c->fd = -1;
  c->rx = nullptr;
  c->rxsize = 0;
  c->head = c->tail = 0;
}

bool serisopen(int ch) { return validch(ch) && Chans[ch].fd >= 0; }

int serput(int ch, uint8_t byte) {
  if (!serisopen(ch)) return 1;
  ssize_t w;
  do w = write(Chans[ch].fd, &byte, 1);
  while (w < 0 && errno == EINTR);
  return w == 1 ? 0 : 1;
}

int serget(int ch, uint8_t *byte) {
  if (!serisopen(ch)) return 0;
  Channel *c = &Chans[ch];
  refill(c);
  if (c->head >= c->tail) return 0;
  *byte = c->rx[c->head++];
  return c->status;
}
