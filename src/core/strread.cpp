// strread.cpp - reading and comparing texts: whether a number is in use, its
// bytes, length and characters, equality, order and the search for a part.
#include "core/strings.h"

#include <cstring>

#include "core/report.h"
#include "core/strpriv.h"

using namespace strpriv;

namespace {

const char JUNDEF[] = "文字列未定義";
const char EUNDEF[] = "undefined";

}  // namespace

bool nsttext(int32_t s, const uint8_t **text, int32_t *len) { return textof(s, text, len); }

bool nstused(int32_t s) { return inuse(s); }

EstPos nstrecpos(int32_t s) { return inuse(s) ? ent(s) : ESTNONE; }

int32_t nstlen(int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!textof(s, &t, &len)) errshow("nstlen", JUNDEF, EUNDEF);
  return len;
}

const uint8_t *nstptr(int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!textof(s, &t, &len)) errshow("nstptr", JUNDEF, EUNDEF);
  return t;
}

int16_t nstchr(int32_t s, int32_t i) {
  const uint8_t *t;
  int32_t len;
  if (!textof(s, &t, &len)) {
    errshow("nstchr", JUNDEF, EUNDEF);
    return 0;
  }
  return (i < 0 || i >= len) ? 0 : t[i];
}

int32_t nstgcs(int32_t s, char *buf, int32_t size) {
  const uint8_t *t;
  int32_t len;
  if (!textof(s, &t, &len)) {
    errshow("nstgcs", JUNDEF, EUNDEF);
    return -1;
  }
  if (size <= 0) return 0;
  int32_t n = len < size - 1 ? len : size - 1;
  memcpy(buf, t, (size_t)n);
  buf[n] = 0;
  return (int32_t)n;
}

int nsteq(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  textof(a, &ta, &la);
  textof(b, &tb, &lb);
  return la == lb && (la == 0 || memcmp(ta, tb, (size_t)la) == 0);
}

int nsteqc(int32_t a, const char *text) {
  const uint8_t *ta;
  int32_t la;
  textof(a, &ta, &la);
  size_t lc = strlen(text);
  return (size_t)la == lc && (la == 0 || memcmp(ta, text, lc) == 0);
}

int nstcmp(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  textof(a, &ta, &la);
  textof(b, &tb, &lb);
  int32_t n = la < lb ? la : lb;
  for (int32_t i = 0; i < n; i++)
    if (ta[i] != tb[i]) return ta[i] < tb[i] ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

int32_t nstfind(int32_t a, int32_t b, int32_t start) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  textof(a, &ta, &la);
  textof(b, &tb, &lb);
  if (start < 0) start = 0;
  for (int32_t rest = la - start; rest >= lb; start++, rest--)
    if (lb == 0 || memcmp(ta + start, tb, (size_t)lb) == 0) return start;
  return -1;
}
