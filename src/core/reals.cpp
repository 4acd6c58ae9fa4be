// reals.cpp - reals as the cell area holds them: a whole number that fits
// as a NUMBER, any other as the text "%.10G" gives, read back as "%lG" read.
#include "core/reals.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/strings.h"

namespace {

// 10^k for 0 <= k <= 22: every one a double exactly
const double tens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The ten digits of ax (> 0) and its decimal exponent, when "%.10G" writes
// it without an exponent: ax scaled by an exactly held power of ten is one
// correctly rounded product, below 1e10 and so within 1e-6 of the exact
// value. Away from a half that rounds to the digits the exact value rounds
// to; near one (and for every other ax) false, and the general conversion
// decides. A scale a step off at a power of ten gives the same digits: the
// exact value then lies within that 1e-6 of the power.
bool realdigits(double ax, int64_t *digits, int *exp) {
  if (!(ax >= 1e-5 && ax < 1e10)) return false;
  // the exponent of two, times log10(2), is the exponent of ten or one more
  uint64_t bits;
  std::memcpy(&bits, &ax, sizeof bits);
  int e = (int)(((int64_t)((bits >> 52) & 0x7FF) - 1023) * 1233 >> 12);
  double y = 0;
  for (int tries = 0; tries < 3; tries++) {
    int k = 9 - e;
    if (k < 0 || k > 22) return false;
    y = ax * tens[k];
    if (y < 1e9) e--;
    else if (y >= 1e10) e++;
    else break;
  }
  if (!(y >= 1e9 && y < 1e10)) return false;
  double whole = (double)(int64_t)y;  // y is positive and below 1e10
  double frac = y - whole;
  if (std::fabs(frac - 0.5) < 1e-5) return false;
  int64_t d = (int64_t)whole + (frac > 0.5 ? 1 : 0);
  if (d == 10000000000) {
    d = 1000000000;
    e++;
  }
  if (e < -4 || e > 9) return false;  // written with an exponent
  *digits = d;
  *exp = e;
  return true;
}

// writes x as "%.10G" would when realdigits knows its digits; the length,
// or 0 for the general conversion
int realfixed(double x, char *buf, int size) {
  int64_t d;
  int e;
  if (size < 24 || !realdigits(std::fabs(x), &d, &e)) return 0;
  // each half of five digits as one digit and two pairs
  static const char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[10];
  uint32_t half[2] = {(uint32_t)(d / 100000), (uint32_t)(d % 100000)};
  for (int h = 0; h < 2; h++) {
    char *out = digits + 5 * h;
    uint32_t v = half[h];
    out[4] = (char)('0' + v % 10);
    v /= 10;
    std::memcpy(out + 2, &pairs[2 * (v % 100)], 2);
    std::memcpy(out, &pairs[2 * (v / 100)], 2);
  }
  int last = 9;  // the last digit kept: trailing zeros after the point go
  while (last > e && last > 0 && digits[last] == '0') last--;
  char *p = buf;
  if (x < 0) *p++ = '-';
  if (e < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > e; i--) *p++ = '0';
    for (int i = 0; i <= last; i++) *p++ = digits[i];
  } else {
    for (int i = 0; i <= e; i++) *p++ = digits[i];
    if (last > e) {
      *p++ = '.';
      for (int i = e + 1; i <= last; i++) *p++ = digits[i];
    }
  }
  *p = 0;
  return (int)(p - buf);
}

}  // namespace

int celrealtext(double x, char *buf, int size) {
  if (int n = realfixed(x, buf, size)) return n;
  // std::to_chars with a precision is printf's conversion without its
  // parsing of a format and its locale: %.10g, in lower case
  std::to_chars_result r = std::to_chars(buf, buf + size - 1, x, std::chars_format::general, 10);
  if (r.ec != std::errc()) return snprintf(buf, (size_t)size, "%.10G", x);
  *r.ptr = 0;
  for (char *c = buf; c < r.ptr; c++)
    if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
  return (int)(r.ptr - buf);
}

Value celfromreal(double x) {
  double ax = fabs(x);
  // NaN, the infinities, the big and the fractional are texts (below the
  // bound, a whole value is its own integer part)
  if (x != x || ax >= (double)130000000.0f || (double)(int64_t)ax != ax) {
    char buf[64];
    int n = celrealtext(x, buf, sizeof buf);
    return mkval(STRING, nstmakelen(buf, n));
  }
  return mknum((int32_t)x);
}

namespace {

// A number of at most 15 significant digits scaled by at most 10^22 is read
// by one correctly rounded product or quotient of two doubles held exactly,
// which is what strtod's correct rounding gives. false for anything else.
bool realquickread(const char *p, const char *last, double *x) {
  bool negative = false;
  if (p < last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t m = 0;
  const char *from = p;
  while (p < last && *p == '0') p++;  // leading zeros are no digits
  const char *q = p;
  for (; p < last && (unsigned)(*p - '0') < 10; p++) m = m * 10 + (uint64_t)(*p - '0');
  long digits = p - q, scale = 0;
  bool any = p > from;
  if (p < last && *p == '.') {
    p++;
    from = p;
    if (m == 0)
      while (p < last && *p == '0') p++;
    scale = -(p - from);
    q = p;
    for (; p < last && (unsigned)(*p - '0') < 10; p++) m = m * 10 + (uint64_t)(*p - '0');
    digits += p - q;
    scale -= p - q;
    any = any || p > from;
  }
  if (!any || digits > 15) return false;
  if (p < last && (*p == 'e' || *p == 'E')) {
    p++;
    bool down = false;
    if (p < last && (*p == '-' || *p == '+')) down = *p++ == '-';
    if (p == last) return false;
    int e = 0;
    for (; p < last && *p >= '0' && *p <= '9'; p++)
      if ((e = e * 10 + (*p - '0')) > 400) return false;
    scale += down ? -e : e;
  }
  if (p != last || scale < -22 || scale > 22) return false;
  double v = (double)m;
  v = scale < 0 ? v / tens[-scale] : v * tens[scale];
  *x = negative ? -v : v;
  return true;
}

}  // namespace

// Reads a decimal number at the start of a text as "%lG" did: blanks first,
// then sign, digits, point, digits, exponent; nothing numeric gives 0.
double celtextreal(const uint8_t *text, int32_t len) {
  // a text that is a number and nothing else, as most are
  double quick;
  const char *t = (const char *)text;
  if (len <= 255 && realquickread(t, t + len, &quick)) return quick;
  char buf[256];
  if (len > 255) len = 255;
  memcpy(buf, text, (size_t)len);
  buf[len] = 0;
  int i = 0;
  while (buf[i] && isspace((unsigned char)buf[i])) i++;
  int start = i;
  if (buf[i] == '+' || buf[i] == '-') i++;
  int digits = 0;
  while (isdigit((unsigned char)buf[i])) i++, digits++;
  if (buf[i] == '.') {
    i++;
    while (isdigit((unsigned char)buf[i])) i++, digits++;
  }
  if (!digits) return 0.0;
  if (buf[i] == 'e' || buf[i] == 'E') {
    int j = i + 1;
    if (buf[j] == '+' || buf[j] == '-') j++;
    if (isdigit((unsigned char)buf[j])) {
      while (isdigit((unsigned char)buf[j])) j++;
      i = j;
    }
  }
  buf[i] = 0;
  return celnumreal(buf + start, buf + i);
}


double celnumreal(const char *first, const char *last) {
  double quick;
  if (realquickread(first, last, &quick)) return quick;
  // std::from_chars reads what strtod reads, correctly rounded alike, except
  // a leading plus; out of range it leaves the value to strtod
  const char *p = *first == '+' ? first + 1 : first;
  double x;
  std::from_chars_result r = std::from_chars(p, last, x, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return x;
  return strtod(first, nullptr);
}

double celtoreal(Value v) {
  switch (valtag(v)) {
    case NUMBER:
    case LOC:
      return valpay(v);
    case SYMBOL:
    case STRING: {
      const uint8_t *text;
      int32_t len;
      return nsttext(valstr(v), &text, &len) ? celtextreal(text, len) : 0.0;
    }
    default:
      return 0.0;
  }
}
