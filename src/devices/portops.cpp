// portops.cpp - the ports: the console as port 0 and the serial lines as
// ports 1 to 3, with their settings, open flags and the polling read loop.
//
// Each serial port's two 256-byte buffers are fixed blocks of this file;
// "allocating" them at open only hands them to the port.
#include "core/cells.h"
#include "core/interrupt.h"
#include "core/reals.h"
#include "core/report.h"
#include "core/strings.h"
#include "host/console.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "devices/clock.h"
#include "devices/deviceops.h"
#include "devices/ports.h"
#include "devices/serial.h"

namespace {

int16_t Portopen[PRTCOUNT] = {1, 0, 0, 0};
PortConfig Config[PRTCOUNT];
uint8_t Rxbufs[PRTCOUNT][PRTBUFSIZE];
uint8_t Txbufs[PRTCOUNT][PRTBUFSIZE];

// a NUMBER or LOC argument as a 16-bit signed number, else the default
int16_t numarg(Value v, int16_t dflt) {
  return isnumloc(v) ? val16(v) : dflt;
}

void release(int port) {
  Config[port].rxbuf = nullptr;
  Config[port].txbuf = nullptr;
  Portopen[port] = 0;
}

// One byte to a port that is open: 0 sent, nonzero refused. The console
// never gets 0xFF, which would ask it for input instead.
int putbyte(int port, uint8_t c) {
  if (port == 0) {
    if (c != 0xFF) conputraw(reinterpret_cast<const char *>(&c), 1);
    return 0;
  }
  return serput(port - 1, c);
}

// One poll of a port: the byte, -1 when none came, -2 when no byte can
// come any more (the console's input has ended). A serial byte counts only
// with data set ready on.
int pollbyte(int port) {
  if (port == 0) return conkey();
  uint8_t c;
  int status = serget(port - 1, &c);
  return status != 0 && (status & SERDSR) ? c : -1;
}

bool goodport(int16_t port, const char *routine) {
  if (port < 0 || port >= PRTCOUNT) {
    errshow(routine, "ポートＮｏが間違っている", "wrong port No.");
    return false;
  }
  if (!Portopen[port]) {
    errshow(routine, "ポートが使用できない", "can't use port");
    return false;
  }
  return true;
}

// The terminal is raw only while the console port is read; an interrupt
// unwinding through the read gives it back too.
struct Rawconsole {
  bool on;
  explicit Rawconsole(bool want) : on(want) {
    if (on) conrawon();
  }
  ~Rawconsole() {
    if (on) conrawoff();
  }
};

// The wait between polls that found nothing: short, so bytes are taken
// as they come and an interrupt is seen at once.
void idle() {
  if (Conidle) Conidle();
  if (!timsleep(5)) intpoll();
}

struct Readargs {
  int16_t port, term, size, echo;
  double timeout;  // negative: none
};

// Fills buf with the bytes read; their count.
int readloop(const Readargs &r, uint8_t *buf) {
  Rawconsole raw(r.port == 0);
  int n = 0;
  double start = timnow();
  for (;;) {
    intpoll();
    int c = pollbyte(r.port);
    if (c == -2) break;  // the input has ended: nothing more will come
    if (c >= 0) {
      if (c == r.term) break;
      buf[n++] = static_cast<uint8_t>(c);
      if (n >= r.size) break;
      start = timnow();
    }
    if (r.timeout >= 0) {
      double now = timnow();
      if (now < start || now - start >= r.timeout) break;
    }
    if (c >= 0 && r.echo >= 0 && r.echo < PRTCOUNT && Portopen[r.echo])
      putbyte(r.echo, static_cast<uint8_t>(c));
    if (c < 0) idle();
  }
  return n;
}

}  // namespace

const PortConfig *prtconfig(int port) {
  return port >= 1 && port < PRTCOUNT ? &Config[port] : nullptr;
}

int prtopen(int port) {
  if (port < 1 || port >= PRTCOUNT) return 0;
  PortConfig *c = &Config[port];
  bool wasopen = Portopen[port] != 0;
  if (!wasopen) {
    c->rxsize = c->txsize = PRTBUFSIZE;
    c->rxbuf = Rxbufs[port];
    c->txbuf = Txbufs[port];
  }
  if (seropen(port - 1, c) == 0) {
    Portopen[port] = 1;
    return 1;
  }
  // a port whose new settings were refused is closed, not left half open
  if (wasopen) serclose(port - 1);
  release(port);
  return 0;
}

void prtclose() {
  for (int port = 1; port < PRTCOUNT; ++port) {
    if (!Portopen[port]) continue;
    serclose(port - 1);
    release(port);
  }
}

Value lspportopen(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  int16_t port = numarg(a[0], 1);
  int16_t speed = numarg(a[1], 9600), data = numarg(a[2], 8), stop = numarg(a[3], 1),
          parity = numarg(a[4], 0), flow = numarg(a[5], 1);
  if (port < 0 || port >= PRTCOUNT) return NIL;
  if (port == 0) return TRUE;
  static const int16_t speeds[] = {300, 600, 1200, 2400, 4800};
  PortConfig *c = &Config[port];
  c->speed = 7;
  for (int i = 0; i < 5; ++i)
    if (speed == speeds[i]) c->speed = static_cast<int16_t>(i + 2);
  c->data = data == 7 ? 2 : 3;
  c->stop = stop == 15 ? 1 : stop == 2 ? 2 : 0;
  c->parity = parity == 1 ? 2 : parity == 2 ? 1 : 0;
  c->flow = flow == 0 ? 0 : flow == 2 ? 2 : 1;
  return prtopen(port) == 1 ? TRUE : NIL;
}

Value lspportout(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  int16_t port = numarg(a[0], 0);
  if (!goodport(port, "lspportout")) return UNKNOWN;
  if (!isname(a[1])) {
    errshow("lspportout", "文字列がない", "no string");
    return UNKNOWN;
  }
  int32_t s = valstr(a[1]);
  const uint8_t *p = nstptr(s);
  int32_t len = p ? nstlen(s) : 0;
  Value result = TRUE;
  if (port == 0) {
    // the console in chunks, not a flush for every byte
    char chunk[256];
    int k = 0;
    for (int32_t i = 0; i < len; ++i) {
      if (p[i] != 0xFF) chunk[k++] = static_cast<char>(p[i]);
      if (k == static_cast<int>(sizeof chunk) || (i + 1 == len && k > 0)) {
        conputraw(chunk, static_cast<size_t>(k));
        k = 0;
      }
    }
    return result;
  }
  for (int32_t i = 0; i < len; ++i)
    if (putbyte(port, p[i]) != 0) result = NIL;
  return result;
}

Value lspportin(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  Readargs r;
  r.port = numarg(a[0], 0);
  r.term = numarg(a[1], 13);
  r.timeout = celhasreal(a[2]) ? celtoreal(a[2]) : -1.0;
  r.size = numarg(a[3], -1);
  r.echo = numarg(a[4], -1);
  if (!goodport(r.port, "lspportin")) return UNKNOWN;
  if (r.size > PRTBUFSIZE) {
    errshow("lspportin", "サイズが間違っている", "wrong size");
    return UNKNOWN;
  }
  if (r.size < 0) r.size = PRTBUFSIZE;
  uint8_t buf[PRTBUFSIZE];
  int n = readloop(r, buf);
  return mkval(STRING, nstmakelen(buf, n));
}

Value lspportclose(Value, Value *) {
  prtclose();
  return TRUE;
}
