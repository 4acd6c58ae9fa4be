// realcheck.cpp - tav_realcheck: the fast conversions of reals against the
// C library's, on many values. Every real is written by celrealtext and by
// snprintf "%.10G", every scanned number read by celnumreal and by strtod;
// one difference fails the run and is printed.
//
// usage: tav_realcheck [millions of values, default 1] [seed]

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/cells.h"
#include "core/reals.h"

namespace {

int failures = 0;

void fail(const char *what, const char *detail) {
  if (failures++ < 20) std::fprintf(stderr, "tav_realcheck: %s differs: %s\n", what, detail);
}

void checktext(double x) {
  char fast[64], slow[64];
  celrealtext(x, fast, sizeof fast);
  std::snprintf(slow, sizeof slow, "%.10G", x);
  if (std::strcmp(fast, slow) != 0) {
    char d[200];
    std::snprintf(d, sizeof d, "%a: %s, snprintf %s", x, fast, slow);
    fail("text", d);
  }
}

void checkread(const char *text) {
  const char *last = text + std::strlen(text);
  double fast = celnumreal(text, last), slow = std::strtod(text, nullptr);
  if (std::memcmp(&fast, &slow, sizeof fast) != 0) {
    char d[200];
    std::snprintf(d, sizeof d, "\"%s\": %a, strtod %a", text, fast, slow);
    fail("reading", d);
  }
}

// a number as the scanner passes it on: sign, digits, point, exponent
void randomtext(std::mt19937_64 &g, char *out) {
  char *p = out;
  int sign = (int)(g() % 3);
  if (sign == 1) *p++ = '-';
  if (sign == 2) *p++ = '+';
  int whole = (int)(g() % 20), frac = (int)(g() % 20);
  if (whole + frac == 0) whole = 1;
  for (int i = 0; i < whole; i++) *p++ = (char)('0' + g() % 10);
  if (frac || g() % 4 == 0) *p++ = '.';
  for (int i = 0; i < frac; i++) *p++ = (char)('0' + g() % 10);
  if (g() % 2) {
    *p++ = g() % 2 ? 'E' : 'e';
    int es = (int)(g() % 3);
    if (es == 1) *p++ = '-';
    if (es == 2) *p++ = '+';
    // exponents up to the ranges where strtod overflows and underflows
    int e = (int)(g() % 420);
    p += std::snprintf(p, 8, "%d", g() % 8 ? e % 40 : e);
  }
  *p = 0;
}

// a number of at most fifteen digits and a small exponent, the kind that
// is read without strtod
void shorttext(std::mt19937_64 &g, char *out) {
  char *p = out;
  if (g() % 2) *p++ = '-';
  int whole = (int)(g() % 9), frac = (int)(g() % 9);
  if (whole + frac == 0) frac = 1;
  for (int i = 0; i < whole; i++) *p++ = (char)('0' + g() % 10);
  *p++ = '.';
  for (int i = 0; i < frac; i++) *p++ = (char)('0' + g() % 10);
  if (g() % 2) p += std::snprintf(p, 8, "E%d", (int)(g() % 61) - 30);
  *p = 0;
}

}  // namespace

int main(int argc, char **argv) {
  long millions = argc > 1 ? std::atol(argv[1]) : 1;
  uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 13;
  std::mt19937_64 g(seed);
  long n = millions * 1000000;
  char text[96];
  for (long i = 0; i < n; i++) {
    uint64_t bits = g();
    double x;
    switch (i % 5) {
      case 0:  // any bit pattern: every exponent, subnormals, infinities, NaNs
        std::memcpy(&x, &bits, sizeof x);
        break;
      case 1:  // the sums and quotients of arithmetic on small numbers
        x = (double)(int64_t)(bits % 2000001 - 1000000) / (double)(1 + (bits >> 40) % 9999);
        break;
      case 2:  // near ten significant digits, where rounding decides
        x = std::ldexp((double)(bits >> 11), (int)((bits & 127) - 64) - 53) * 1e10;
        break;
      case 3: {  // ten digits and a half after them, within a step of the tie
        char tie[48];
        std::snprintf(tie, sizeof tie, "%" PRIu64 "5E%d", 1000000000 + bits % 9000000000,
                      (int)((bits >> 40) % 16) - 15);
        x = std::strtod(tie, nullptr);
        if (bits & (1ull << 60)) x = std::nextafter(x, (bits >> 61) & 1 ? 0.0 : 1e300);
        break;
      }
      default:  // a text's own number read back
        x = std::strtod(text, nullptr);
        break;
    }
    checktext(x);
    randomtext(g, text);
    checkread(text);
    shorttext(g, text);
    checkread(text);
    randomtext(g, text);  // the text the next value may be read from
    char written[64];
    std::snprintf(written, sizeof written, "%.10G", x);
    if (std::isfinite(x)) checkread(written);
  }
  std::printf("tav_realcheck: %ld reals written and %ld texts read, %d differences\n", n, 3 * n,
              failures);
  return failures ? 1 : 0;
}
