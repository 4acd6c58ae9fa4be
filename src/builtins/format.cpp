// format.cpp - numbers and texts formatted with commas and padding.
#include <cstdio>
#include <cstring>

#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

namespace {

// the work buffers: 255 characters and the NUL
enum { FMTMAX = 255 };

// The text a value formats from: a NUMBER's digits, a name's text cut to
// limit characters (none when limit <= 0), for anything else nothing.
// Returns the length written into buf (FMTMAX + 1 bytes).
int32_t sourcetext(Value x, int32_t limit, char *buf) {
  buf[0] = 0;
  if (valtag(x) == NUMBER) {
    int n = snprintf(buf, FMTMAX + 1, "%ld", (long)valpay(x));
    return n < 0 ? 0 : (n > FMTMAX ? FMTMAX : n);
  }
  if (!isname(x) || limit <= 0) return 0;
  const uint8_t *p = nstptr(valstr(x));
  if (!p) return 0;
  int32_t k = nstlen(valstr(x));
  if (k > limit) k = limit;
  if (k > FMTMAX) k = FMTMAX;
  memcpy(buf, p, (size_t)k);
  buf[k] = 0;
  return k;
}

Value newstring(const char *text, int32_t n) {
  int32_t s = nstmakelen(text, n);
  return s ? mkval(STRING, s) : UNKNOWN;
}

// The width argument after the checks in their order (count, type, size);
// false after the report.
bool width(const char *routine, int16_t count, Value n, int16_t *w) {
  if (count < 2) {
    basfew(routine);
    return false;
  }
  if (valtag(n) != NUMBER) {
    errshow(routine, "長さが数値でない", "length must be number");
    return false;
  }
  *w = val16(n);
  if (*w >= 256) {
    errshow(routine, "長さが大きする", "too long length");
    return false;
  }
  return true;
}

}  // namespace

// Built from the right: each run of digits is grouped on its own, a comma
// going in front of every third digit that has another digit to its left.
// A result past the work buffer is cut to its first FMTMAX characters.
Value lspfmtcomma(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return basfew("lspfmtcomma");
  char src[FMTMAX + 1];
  int32_t k = sourcetext(a[0], FMTMAX, src);
  // room for every character and a comma per three of them
  char out[FMTMAX + FMTMAX / 3 + 1];
  int32_t front = (int32_t)sizeof out;
  int32_t digits = 0;
  for (int32_t i = k - 1; i >= 0; i--) {
    char c = src[i];
    out[--front] = c;
    bool digit = c >= '0' && c <= '9';
    digits = digit ? digits + 1 : 0;
    if (digit && digits % 3 == 0 && i > 0 && src[i - 1] >= '0' && src[i - 1] <= '9')
      out[--front] = ',';
  }
  int32_t len = (int32_t)sizeof out - front;
  return newstring(out + front, len > FMTMAX ? FMTMAX : len);
}

// Right-aligned in exactly n characters: a number's digits longer than the
// field are cut to it.
Value lspfmtlefsp(Value args, Value *temps) {
  Value a[8];
  int16_t w = 0;
  int16_t count = evalargs(a, args, temps);
  if (!width("lspfmtlefsp", count, a[1], &w)) return UNKNOWN;
  if (w <= 0) return newstring("", 0);
  char src[FMTMAX + 1];
  int32_t k = sourcetext(a[0], w, src);
  char out[FMTMAX + 1];
  int32_t pad = k < w ? w - k : 0;
  memset(out, ' ', (size_t)pad);
  memcpy(out + pad, src, (size_t)(w - pad));
  return newstring(out, w);
}

// Left-aligned in at least n characters: a number's digits are never cut.
Value lspfmtrigsp(Value args, Value *temps) {
  Value a[8];
  int16_t w = 0;
  int16_t count = evalargs(a, args, temps);
  if (!width("lspfmtrigsp", count, a[1], &w)) return UNKNOWN;
  char src[FMTMAX + 1];
  int32_t k = sourcetext(a[0], w, src);
  char out[FMTMAX + FMTMAX + 1];
  memcpy(out, src, (size_t)k);
  int32_t pad = k < w ? w - k : 0;
  memset(out + k, ' ', (size_t)pad);
  return newstring(out, k + pad);
}
