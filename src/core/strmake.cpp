// strmake.cpp - making texts: from bytes, from a piece with escapes, as a
// copy, a join or a part of texts in the area, and from a line of a stream.
#include "core/strings.h"

#include <cstdio>
#include <cstring>

#include "core/strpriv.h"

using namespace strpriv;

namespace {

int hexval(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// the bytes of a short text (below 32) into new room, as memcpy, without
// its call: two moves that may overlap cover any length of a size class
inline void estcopyshort(uint8_t *to, const uint8_t *from, int32_t len) {
  if (len >= 16) {
    memcpy(to, from, 16);
    memcpy(to + len - 16, from + len - 16, 16);
  } else if (len >= 8) {
    memcpy(to, from, 8);
    memcpy(to + len - 8, from + len - 8, 8);
  } else if (len >= 4) {
    memcpy(to, from, 4);
    memcpy(to + len - 4, from + len - 4, 4);
  } else {
    for (int32_t i = 0; i < len; i++) to[i] = from[i];
  }
}

// The text of a source s of the creation that has just made number num: as
// nsttext, except that number 0 made again stands for the text it held.
void nstsource(int32_t s, int32_t num, const uint8_t **text, int32_t *len) {
  if (s != 0 || num != 0) {
    textof(s, text, len);
    return;
  }
  *text = nullptr;
  *len = 0;
  if (Was0 == ESTNONE) return;
  EstPos t;
  *len = recdec(Was0, &t);
  *text = byteat(t);
}

}  // namespace

int32_t nstmakelen(const void *bytes, int32_t n) {
  int32_t num;
  EstPos t = nstbegin(n, &num);
  if (t == ESTNONE) return num;
  if (n < 32) estcopyshort(byteat(t), (const uint8_t *)bytes, n);
  else memcpy(byteat(t), bytes, (size_t)n);
  return num;
}

int32_t nstempty() { return nstmakelen("", 0); }

int32_t nstmake(const char *text) { return nstmakelen(text, (int32_t)strlen(text)); }

int32_t nstesc(const char *piece, int32_t n) {
  const uint8_t *p = (const uint8_t *)piece;
  int32_t count = 0;
  for (int32_t i = 0; i < n; count++) {
    if (p[i] != '&' || i + 1 >= n) i += 1;
    else if (hexval(p[i + 1]) >= 0 && i + 2 < n && hexval(p[i + 2]) >= 0) i += 3;
    else i += 2;
  }
  int32_t num;
  EstPos t = nstbegin(count, &num);
  if (t == ESTNONE) return num;
  uint8_t *d = byteat(t);
  for (int32_t i = 0; i < n;) {
    if (p[i] != '&' || i + 1 >= n) {
      *d++ = p[i++];  // a lone & closing the piece stands for itself
    } else if (hexval(p[i + 1]) >= 0 && i + 2 < n && hexval(p[i + 2]) >= 0) {
      *d++ = (uint8_t)(hexval(p[i + 1]) * 16 + hexval(p[i + 2]));
      i += 3;
    } else {
      *d++ = p[i + 1];
      i += 2;
    }
  }
  return num;
}

int32_t nstdup(int32_t s) {
  // a short text copied by the quick steps: nothing moves, so its bytes are
  // where they were. A one-byte prefix is a length below 32, read here
  // without estdec; number 0 may be the one made again, which nstmid knows.
  if (s != 0 && inuse(s)) {
    const uint8_t *p = byteat(ent(s));
    if (p[0] >= 0x30 && p[0] < 0x50) {
      int32_t len = p[0] - 0x30, num;
      EstPos t = nstbeginquick(len, &num);
      if (t != ESTNONE) {
        estcopyshort(byteat(t), p + 1, len);
        return num;
      }
    }
  }
  return nstmid(s, 0, -1);
}

int32_t nstcat(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  textof(a, &ta, &la);
  textof(b, &tb, &lb);
  int32_t num;
  EstPos t = nstbegin(la + lb, &num);
  if (t == ESTNONE) return num;
  nstsource(a, num, &ta, &la);  // a compaction may have moved both
  nstsource(b, num, &tb, &lb);
  if (la > 0) memcpy(byteat(t), ta, (size_t)la);
  if (lb > 0) memcpy(byteat(t) + la, tb, (size_t)lb);
  return num;
}

int32_t nstmid(int32_t s, int32_t start, int32_t count) {
  const uint8_t *ts;
  int32_t len;
  textof(s, &ts, &len);
  if (start < 0) start = 0;
  int32_t rest = len - start;
  if (rest < 0) rest = 0;
  if (count < 0 || count > rest) count = rest;
  int32_t num;
  EstPos t = nstbegin(count, &num);
  if (t == ESTNONE) return num;
  nstsource(s, num, &ts, &len);
  if (count > 0) memcpy(byteat(t), ts + start, (size_t)count);
  return num;
}

int32_t nstgets(FILE *stream) {
  // the longest text one half can hold; the rest of a longer line stays
  // in the stream for the next read
  int32_t limit = Esize - estprefixlen(Esize);
  int32_t n = 0;
  while (n < limit) {
    int c = getc(stream);
    if (c == EOF) break;
    Getsbuf[n++] = (uint8_t)c;
    if (c == '\n') break;
  }
  return nstmakelen(Getsbuf, n);
}
