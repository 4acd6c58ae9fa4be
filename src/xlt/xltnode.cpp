// xltnode.cpp - the in-memory copy of an XLT node: scratch nodes and their
// string numbers, the placing of its texts, the order of a key against it.
#include <cstring>

#include "core/report.h"
#include "core/strings.h"
#include "xlt/xlt.h"

namespace {

// a string number made to hold bytes kept elsewhere, compacting the area
// first when the record would not fit its half
bool placebytes(int32_t s, const uint8_t *bytes, int32_t len) {
  if (!nstroom((int64_t)estprefixlen(len) + len)) {
    errshow("nstnew", "新しい文字列の為の空が無い", "no space for new string");
    return false;
  }
  EstPos start = nstnext();
  EstPos text = estenc(start, len);
  if (len > 0) memcpy(estat(text), bytes, (size_t)len);
  nstsetentry(s, start, text + (EstPos)len);
  return true;
}

}  // namespace

void xltmk(XltNode *q) {
  *q = XltNode{};
  q->node = -1;
  q->key = nstempty();
  q->data = nstempty();
}

void xltdrop(XltNode *q) {
  nstfree(q->key);
  nstfree(q->data);
}

bool xltplace(XltNode *q) {
  if (q->placed) return true;
  if (!placebytes(q->key, q->keybytes, q->keylen)) return false;
  if (!placebytes(q->data, q->databytes, q->datalen)) return false;
  q->placed = true;
  return true;
}

int xltkeycmp(int32_t key, const XltNode *b) {
  const uint8_t *ta = nstptr(key);
  int32_t la = ta ? nstlen(key) : 0;
  const uint8_t *tb = b->placed ? nstptr(b->key) : b->keybytes;
  int32_t lb = b->placed ? (tb ? nstlen(b->key) : 0) : b->keylen;
  int32_t n = la < lb ? la : lb;
  int c = n > 0 ? memcmp(ta, tb, (size_t)n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}
