// bitmap.h - two-level bitmaps of free pairs and free string numbers.
// Finding the next set bit costs a few machine words however full the area is.
#pragma once

#include <cstdint>

enum { BMPMAXBITS = 16384 };

struct Bitmap {
  uint64_t word[BMPMAXBITS / 64];
  uint64_t summary[BMPMAXBITS / 64 / 64];  // bit w: word w is not zero
  int32_t nbits;
  int32_t count;  // bits set
};

void bmpinit(Bitmap *b, int32_t nbits);  // all bits clear

// set and clear sit on every allocation and release: kept inline
inline void bmpset(Bitmap *b, int32_t i) {
  if ((uint32_t)i >= (uint32_t)b->nbits) return;
  uint64_t m = 1ull << (i & 63);
  uint64_t *w = &b->word[i >> 6];
  if (*w & m) return;
  *w |= m;
  b->summary[i >> 12] |= 1ull << ((i >> 6) & 63);
  b->count++;
}

inline void bmpclr(Bitmap *b, int32_t i) {
  if ((uint32_t)i >= (uint32_t)b->nbits) return;
  uint64_t m = 1ull << (i & 63);
  uint64_t *w = &b->word[i >> 6];
  if (!(*w & m)) return;
  *w &= ~m;
  if (!*w) b->summary[i >> 12] &= ~(1ull << ((i >> 6) & 63));
  b->count--;
}

inline bool bmptest(const Bitmap *b, int32_t i) {
  if ((uint32_t)i >= (uint32_t)b->nbits) return false;
  return (b->word[i >> 6] >> (i & 63)) & 1;
}
// the lowest set bit at or after i, or -1; the word of i is looked at
// inline, the summary only when that word has nothing
int32_t bmpnextfar(const Bitmap *b, int32_t i);
inline int32_t bmpnext(const Bitmap *b, int32_t i) {
  if (i < 0) i = 0;
  if (i >= b->nbits) return -1;
  uint64_t bits = b->word[i >> 6] & (~0ull << (i & 63));
  if (bits) return ((i >> 6) << 6) + __builtin_ctzll(bits);
  return bmpnextfar(b, i);
}
// the lowest clear bit at or after i (below nbits), or nbits
int32_t bmpnextclr(const Bitmap *b, int32_t i);
