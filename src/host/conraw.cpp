// conraw.cpp - the terminal taken raw for the console's port (one key at a
// time, bytes straight out) and handed to child processes and back.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/conpriv.h"

using namespace conpriv;

namespace {
termios Handed;  // the terminal's settings when it was handed over
bool Handedok;
}  // namespace

void conhandover() {
  fflush(nullptr);  // the log stream may be a file as well as a console stream
  for (OutCk *c : Outcon)
    if (c) outpending(c);
  Handedok = isatty(0) && tcgetattr(0, &Handed) == 0;
}

void conreclaim() {
  if (Handedok) tcsetattr(0, TCSADRAIN, &Handed);
  Handedok = false;
}

// ---- direct console input and output ----------------------------------------

namespace {

termios Rawsaved;  // the terminal as it was before conrawon
bool Rawon;

// Stages what the console's descriptor holds now, without waiting (the
// stage must be empty): 1 bytes staged, 0 none yet, -1 the end of input.
int fillnow(InCk *c) {
  pollfd pf = {c->fd, POLLIN, 0};
  if (poll(&pf, 1, 0) <= 0) return 0;
  unsigned char raw[STAGE];
  size_t have = c->conv ? c->ncarry : 0;
  memcpy(raw, c->carry, have);
  ssize_t r = read(c->fd, raw + have, sizeof raw - have);
  if (r < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (r == 0 && have == 0) return -1;
  if (r == 0 || !c->conv) {  // at the end an unfinished character goes out as it is
    memcpy(c->stage, raw, have + static_cast<size_t>(r));
    c->ncarry = 0;
    stageset(c, have + static_cast<size_t>(r));
    return 1;
  }
  have += static_cast<size_t>(r);
  size_t keep = utf8tail(raw, have);
  size_t n = have - keep;
  memcpy(c->carry, raw + n, keep);
  c->ncarry = keep;
  stageset(c, inputsjis(reinterpret_cast<char *>(raw), n, c->stage, sizeof c->stage));
  return c->tail > 0 ? 1 : 0;
}

// Standard input with no console stream on it: its bytes as they come.
int plainkey() {
  pollfd pf = {0, POLLIN, 0};
  if (poll(&pf, 1, 0) <= 0) return -1;
  unsigned char b;
  ssize_t r = read(0, &b, 1);
  if (r == 1) return b;
  return r == 0 ? -2 : -1;
}

}  // namespace

void conrawoff() {
  if (!Rawon) return;
  tcsetattr(0, TCSANOW, &Rawsaved);
  Rawon = false;
}

void conrawon() {
  static bool hooked;
  if (Rawon || !isatty(0) || tcgetattr(0, &Rawsaved) != 0) return;
  termios t = Rawsaved;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &t) != 0) return;
  Rawon = true;
  if (!hooked) hooked = atexit(conrawoff) == 0;
}

int conkey() {
  if (!Coninp || !Conin) return plainkey();
  // what stdio has already taken from the stream (glibc's read buffer)
  if (Coninp->_IO_read_ptr < Coninp->_IO_read_end) return getc(Coninp) & 0xff;
  InCk *c = Conin;
  if (c->head == c->tail && c->wn > 0) stagewide(c);
  if (c->head == c->tail) {
    int r = fillnow(c);
    if (r <= 0) return r < 0 ? -2 : -1;
  }
  return static_cast<unsigned char>(c->stage[c->head++]);
}

void conputraw(const char *bytes, size_t n) {
  if (Conout) {
    fwrite(bytes, 1, n, Conout);
    fflush(Conout);
    return;
  }
  writeall(1, bytes, n);
}
