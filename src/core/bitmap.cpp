// bitmap.cpp - two-level bitmaps: a summary bit per word that has any bit set.
#include "bitmap.h"

#include <cstring>

void bmpinit(Bitmap *b, int32_t nbits) {
  memset(b, 0, sizeof *b);
  if (nbits < 0) nbits = 0;
  if (nbits > BMPMAXBITS) nbits = BMPMAXBITS;
  b->nbits = nbits;
}

int32_t bmpnextfar(const Bitmap *b, int32_t i) {
  int32_t w = i >> 6;
  // the next non-empty word, found through the summary
  int32_t nw = w + 1;
  int32_t nsum = (b->nbits + 4095) >> 12;
  int32_t s = nw >> 6;
  if (s >= nsum) return -1;
  uint64_t sb = b->summary[s] & (~0ull << (nw & 63));
  for (;;) {
    if (sb) {
      int32_t word = (s << 6) + __builtin_ctzll(sb);
      return (word << 6) + __builtin_ctzll(b->word[word]);
    }
    if (++s >= nsum) return -1;
    sb = b->summary[s];
  }
}

int32_t bmpnextclr(const Bitmap *b, int32_t i) {
  if (i < 0) i = 0;
  while (i < b->nbits) {
    uint64_t bits = ~b->word[i >> 6] & (~0ull << (i & 63));
    if (bits) {
      int32_t r = ((i >> 6) << 6) + __builtin_ctzll(bits);
      return r < b->nbits ? r : b->nbits;
    }
    i = ((i >> 6) + 1) << 6;
  }
  return b->nbits;
}
