// timerops.cpp - delay and beep. Both waits sleep on the clock's
// interruptible wait; the millisecond count is 16 bits wide, as the
// machine's wait was.
#include <cmath>
#include <cstdio>

#include "core/cells.h"
#include "core/interrupt.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "devices/clock.h"
#include "devices/deviceops.h"
#include "devices/speaker.h"

uint16_t Beeplen = 1000;
uint16_t Beeppitch = 400;

namespace {

// The low 16 bits of a whole number of milliseconds; a count too large for
// any integer, or no number at all, waits nothing.
uint16_t low16(double ms) {
  if (!std::isfinite(ms)) return 0;
  double m = std::fmod(std::trunc(ms), 65536.0);
  if (m < 0) m += 65536.0;
  return static_cast<uint16_t>(m);
}

// Sleeps; an interrupt ends the wait and the evaluation at once.
void wait(uint16_t ms) {
  if (!timsleep(ms)) intpoll();
}

// "%lf" reading of a name's text (its first 255 bytes); false when the text
// holds no number.
bool textreal(Value v, double *x) {
  char buf[256];
  if (nstgcs(valstr(v), buf, sizeof buf) < 0) return false;
  return sscanf(buf, "%lf", x) == 1;
}

}  // namespace

Value lspdelay(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return basfew("lspdelay");
  Value t = a[0];
  if (valtag(t) == NUMBER) {
    // the product as a 32-bit integer, then its low 16 bits
    wait(static_cast<uint16_t>(static_cast<int64_t>(valpay(t)) * 1000));
    return celdup(t);
  }
  double x;
  if (!isname(t) || !textreal(t, &x)) return UNKNOWN;
  wait(low16(1000.0 * x));
  return celdup(t);
}

Value lspbeep(Value args, Value *temps) {
  Value a[8];
  int16_t n = evalargs(a, args, temps);
  if (n > 0 && valtag(a[0]) == NUMBER) Beeplen = static_cast<uint16_t>(valpay(a[0]));
  if (n > 1 && valtag(a[1]) == NUMBER) Beeppitch = static_cast<uint16_t>(valpay(a[1]));
  spkon(Beeppitch, Beeplen);
  if (!timsleep(Beeplen)) {
    spkoff();
    intpoll();
  }
  return mknum(Beeppitch);
}
