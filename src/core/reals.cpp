// reals.cpp - reals as the cell area holds them: a whole number that fits
// as a NUMBER, any other as the text "%.10G" gives, read back as "%lG" read.
#include "reals.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "strings.h"

int celrealtext(double x, char *buf, int size) {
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
  if (fmod(ax, 1.0) != 0.0 || ax >= (double)130000000.0f || x != x) {
    char buf[64];
    int n = celrealtext(x, buf, sizeof buf);
    return mkval(STRING, nstmakelen(buf, n));
  }
  return mknum((int32_t)x);
}

// Reads a decimal number at the start of a text as "%lG" did: blanks first,
// then sign, digits, point, digits, exponent; nothing numeric gives 0.
double celtextreal(const uint8_t *text, int32_t len) {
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
      int32_t s = valstr(v);
      if (!nstused(s)) return 0.0;
      int32_t len = nstlen(s);
      return celtextreal(nstptr(s), len);
    }
    default:
      return 0.0;
  }
}
