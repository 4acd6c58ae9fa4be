// conwrite.cpp - the writing console streams: Shift-JIS written as the
// terminal's code, a lead byte kept until its trail byte comes.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/interrupt.h"
#include "core/sjis.h"
#include "host/conpriv.h"

using namespace conpriv;

namespace conpriv {

// the first error met writing standard output through Conout (0: none)
int Outerr;

constexpr int OUTMAX = 8;
OutCk Outck[OUTMAX];
// the records of Conout, Conerr and Conrep, which follow the console mode
OutCk *Outcon[3];
FILE **const Outfile[3] = {&Conout, &Conerr, &Conrep};

int writeall(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return -1;
      pollfd pf = {fd, POLLOUT, 0};
      poll(&pf, 1, 50);
      continue;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

constexpr size_t OUTCHUNK = 1024;

// Converts and writes in chunks, each converted as one text with what the
// last one left unfinished: the bytes come out as the whole text converted
// at once would, however they were cut. No character grows beyond three
// bytes, so each chunk fits its output buffer. A lead byte left over at the
// end waits in pend for the next write.
int convwrite(OutCk *c, const char *p, size_t n) {
  char chunk[OUTCHUNK + 1];
  char out[sizeof chunk * 3];
  size_t k = 0;
  if (c->pend >= 0) chunk[k++] = static_cast<char>(c->pend);
  c->pend = -1;
  while (n > 0) {
    size_t take = n < sizeof chunk - k ? n : sizeof chunk - k;
    memcpy(chunk + k, p, take);
    k += take;
    p += take;
    n -= take;
    size_t tail = 0;
    size_t o = convert(sjistoutf8, chunk, k, out, sizeof out, &tail);
    if (writeall(c->fd, out, o) < 0) return -1;
    if (tail > 1) tail = 0;  // no Shift-JIS character is unfinished past one byte
    if (tail == 1) chunk[0] = chunk[k - 1];
    k = tail;
  }
  if (k == 1) c->pend = static_cast<unsigned char>(chunk[0]);
  return 0;
}

// A lead byte that never got its trail goes out as it is.
int outpending(OutCk *c) {
  if (c->pend < 0) return 0;
  char b = static_cast<char>(c->pend);
  c->pend = -1;
  return writeall(c->fd, &b, 1);
}

// Standard output that cannot be written ends the interpreter, as it ends
// cat: the evaluation stops at once. A reader that has gone ends it quietly.
ssize_t outfailed(OutCk *c) {
  if (c == Outcon[0] && Outerr == 0) {
    Outerr = errno ? errno : EIO;
    if (!Intend) Intend = Outerr == EPIPE ? SIGPIPE : INTOUTPUT;
    Intflag = 1;
  }
  return -1;
}

ssize_t outwrite(void *cookie, const char *buf, size_t size) {
  OutCk *c = static_cast<OutCk *>(cookie);
  if (!c->conv) {
    if (outpending(c) < 0 || writeall(c->fd, buf, size) < 0) return outfailed(c);
    return static_cast<ssize_t>(size);
  }
  if (convwrite(c, buf, size) < 0) return outfailed(c);
  return static_cast<ssize_t>(size);
}

// Closing never closes the descriptor: Conrep goes on writing to fd 2 after
// a program closes Conerr.
int outclose(void *cookie) {
  OutCk *c = static_cast<OutCk *>(cookie);
  outpending(c);
  for (int k = 0; k < 3; ++k)
    if (Outcon[k] == c) {
      Outcon[k] = nullptr;
      *Outfile[k] = nullptr;
    }
  c->used = false;
  return 0;
}

OutCk *outslot() {
  for (OutCk &o : Outck)
    if (!o.used) return &o;
  errno = EMFILE;
  return nullptr;
}

FILE *outopen(OutCk *c, int fd, bool conv, int buffering) {
  *c = OutCk{true, conv, fd, -1};
  cookie_io_functions_t io = {nullptr, outwrite, nullptr, outclose};
  FILE *fp = fopencookie(c, "w", io);
  if (!fp) {
    c->used = false;
    return nullptr;
  }
  setvbuf(fp, nullptr, buffering, buffering == _IONBF ? 0 : BUFSIZ);
  return fp;
}

}  // namespace conpriv

FILE *conopenout(int fd) {
  OutCk *c = outslot();
  return c ? outopen(c, fd, true, _IONBF) : nullptr;
}

int conouterr() { return Outerr; }
