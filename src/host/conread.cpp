// conread.cpp - the reading console streams: the terminal's code read as
// Shift-JIS, CR LF read as LF, reads that give up on the interrupt flag.
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/interrupt.h"
#include "host/conpriv.h"

using namespace conpriv;

namespace conpriv {

constexpr int INMAX = 4;
InCk Inck[INMAX];
InCk *Conin;  // the record of Coninp

// Waits until the descriptor can be read; false when the interrupt flag
// went up first. Short polls, so the flag is seen even when no signal
// interrupts the wait.
bool waitinput(InCk *c) {
  for (;;) {
    if (Intflag) {
      c->intr = true;
      errno = EINTR;
      return false;
    }
    pollfd pf = {c->fd, POLLIN, 0};
    int r = poll(&pf, 1, Conidle ? 15 : 50);
    if (r > 0 || (r < 0 && errno != EINTR)) return true;  // read tells the rest
    if (c->edit) edwatch();
    if (Conidle) Conidle();
  }
}

// One read(2) that gives up on the interrupt flag: bytes, 0 at the end, -1.
ssize_t readwait(InCk *c, void *buf, size_t n) {
  for (;;) {
    if (c->noread) {  // a poll on it might never say so
      c->err = errno = EBADF;
      return -1;
    }
    if (!waitinput(c)) return -1;
    ssize_t r = read(c->fd, buf, n);
    if (r >= 0) return r;
    if (errno != EINTR && errno != EAGAIN) {
      c->err = errno;
      return -1;
    }
  }
}

// Bytes at the end of buf that begin a UTF-8 character not yet complete.
size_t utf8tail(const unsigned char *buf, size_t n) {
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    wchar_t wc;
    if ((buf[n - back] & 0xc0) == 0x80) continue;  // continuation: look further back
    return utf8one(buf + n - back, back, &wc) == 0 ? back : 0;
  }
  return 0;
}

void stageset(InCk *c, size_t n) {
  c->head = 0;
  c->tail = n;
}

namespace {

// The CR of a CR LF is dropped, as a DOS text file's is; a CR alone stays.
size_t crlfdrop(unsigned char *buf, size_t n) {
  size_t o = 0;
  for (size_t i = 0; i < n; ++i)
    if (buf[i] != '\r' || i + 1 == n || buf[i + 1] != '\n') buf[o++] = buf[i];
  return o;
}

// Bytes at the end of buf that wait for the next read: a CR, which the next
// byte may make a newline, or the start of a UTF-8 character.
size_t heldtail(const InCk *c, const unsigned char *buf, size_t n) {
  if (n > 0 && buf[n - 1] == '\r') return 1;
  return c->conv ? utf8tail(buf, n) : 0;
}

}  // namespace

// Stages bytes read straight from the descriptor.
ssize_t fillplain(InCk *c) {
  unsigned char raw[STAGE];
  size_t have = c->ncarry;
  memcpy(raw, c->carry, have);
  for (;;) {
    ssize_t r = readwait(c, raw + have, sizeof raw - have);
    if (r < 0) return -1;
    have = crlfdrop(raw, have + static_cast<size_t>(r));
    if (r == 0) {  // the end: what waited goes out as it is
      memcpy(c->stage, raw, have);
      c->ncarry = 0;
      stageset(c, have);
      return static_cast<ssize_t>(have);
    }
    size_t keep = heldtail(c, raw, have);
    if (keep == have) {  // kept for the next call too, should this read give up
      memcpy(c->carry, raw, have);
      c->ncarry = have;
      continue;
    }
    size_t n = have - keep;
    memcpy(c->carry, raw + n, keep);
    c->ncarry = keep;
    if (c->conv)  // Shift-JIS never takes more bytes than the UTF-8 it comes from
      stageset(c, inputsjis(reinterpret_cast<char *>(raw), n, c->stage, sizeof c->stage));
    else {
      memcpy(c->stage, raw, n);
      stageset(c, n);
    }
    return static_cast<ssize_t>(c->tail);
  }
}

ssize_t inread(void *cookie, char *buf, size_t size) {
  InCk *c = static_cast<InCk *>(cookie);
  c->intr = false;
  if (Intflag) {
    c->intr = true;
    errno = EINTR;
    return -1;
  }
  if (c->head == c->tail) {
    // everything written so far must be on the screen before the wait
    if (Conout) fflush(Conout);
    if (Conerr) fflush(Conerr);
    ssize_t r = c->edit ? filledit(c) : fillplain(c);
    if (r <= 0) return r;
  }
  size_t n = c->tail - c->head;
  if (n > size) n = size;
  memcpy(buf, c->stage + c->head, n);
  c->head += n;
  return static_cast<ssize_t>(n);
}

int inclose(void *cookie) {
  InCk *c = static_cast<InCk *>(cookie);
  if (c == Conin) {
    Conin = nullptr;
    Coninp = nullptr;
  }
  c->used = false;
  return 0;
}

void inreset(InCk *c) {
  c->intr = false;
  c->err = 0;
  c->head = c->tail = 0;
  c->ncarry = 0;
  c->wl = nullptr;
  c->wn = 0;
}

InCk *inslot() {
  for (InCk &i : Inck)
    if (!i.used) return &i;
  errno = EMFILE;
  return nullptr;
}

FILE *inopen(InCk *c, int fd, bool conv, bool edit) {
  c->used = true;
  c->conv = conv;
  c->edit = edit;
  c->fd = fd;
  int fl = fcntl(fd, F_GETFL);
  c->noread = fl >= 0 && (fl & O_ACCMODE) == O_WRONLY;
  inreset(c);
  cookie_io_functions_t io = {inread, nullptr, nullptr, inclose};
  FILE *fp = fopencookie(c, "r", io);
  if (!fp) c->used = false;
  return fp;
}

}  // namespace conpriv

bool coninterrupted() { return Conin && Conin->intr; }

int conreaderr() { return Conin ? Conin->err : 0; }

// The interrupt drops what was typed ahead at a terminal, which the user
// typed for the evaluation abandoned. A pipe's or a file's bytes already
// read and not yet used are the lines that come next, and stay; only the
// bytes held back for a character of the line whose read the interrupt
// cut short (nothing staged before them) go with that line.
void conclear() {
  if (!Coninp) return;
  clearerr(Coninp);
  if (Conin && !isatty(Conin->fd)) {
    if (Conin->intr && Conin->head == Conin->tail) Conin->ncarry = 0;
    Conin->intr = false;
    Conin->err = 0;
    return;
  }
  __fpurge(Coninp);
  if (Conin) inreset(Conin);
  Ednbytes = 0;
  Edmore = false;
}

FILE *conopenin(int fd) {
  InCk *c = inslot();
  return c ? inopen(c, fd, true, false) : nullptr;
}
