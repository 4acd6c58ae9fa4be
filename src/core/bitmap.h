// bitmap.h - many-level bitmaps of free pairs and free string numbers.
// Finding the next set bit costs a few machine words however big the map is.
#pragma once

#include <cstdint>

// A bit is set when its pair or number is free. Inside, words hold the
// taken bits, so a freshly reserved block of zeros is a map of free bits
// that costs no memory until it is touched; a bit of level k + 1 tells that
// word of level k is full (nothing free in it). Bits past the end are taken.
enum { BMPLEVELS = 6 };

struct Bitmap {
  uint64_t *level[BMPLEVELS];
  int32_t levels;
  int32_t nbits;
  int32_t count;  // bits set
};

// nbits bits, all set (free) or all clear; false when the block can't be had
bool bmpinit(Bitmap *b, int32_t nbits, bool set);
void bmpend(Bitmap *b);

// a word of level 0 became full or stopped being full: the levels above learn it
void bmpfilled(Bitmap *b, int32_t w);
void bmpopened(Bitmap *b, int32_t w);
// bits i to i + n - 1, known to be inside the map, cleared (or set) at once,
// with the count and the levels above as bmpclr (bmpset) bit by bit leaves them
void bmpclrrun(Bitmap *b, int32_t i, int32_t n);
void bmpsetrun(Bitmap *b, int32_t i, int32_t n);

// set and clear sit on every allocation and release: kept inline. The
// ...in forms are for a bit known to be inside the map; bmpclrin's bit is
// also known to be set.
inline void bmpsetin(Bitmap *b, int32_t i) {
  uint64_t m = 1ull << (i & 63);
  uint64_t *w = &b->level[0][i >> 6];
  uint64_t old = *w;
  if (!(old & m)) return;
  *w = old & ~m;
  b->count++;
  // last, so that nothing of the caller's needs keeping across the call
  if (old == ~0ull) bmpopened(b, i >> 6);
}

inline void bmpclrin(Bitmap *b, int32_t i) {
  uint64_t *w = &b->level[0][i >> 6];
  *w |= 1ull << (i & 63);
  b->count--;
  if (*w == ~0ull) bmpfilled(b, i >> 6);
}

inline void bmpset(Bitmap *b, int32_t i) {
  if ((uint32_t)i < (uint32_t)b->nbits) bmpsetin(b, i);
}

inline void bmpclr(Bitmap *b, int32_t i) {
  if ((uint32_t)i >= (uint32_t)b->nbits) return;
  if (!((b->level[0][i >> 6] >> (i & 63)) & 1)) bmpclrin(b, i);
}

inline bool bmptestin(const Bitmap *b, int32_t i) { return !((b->level[0][i >> 6] >> (i & 63)) & 1); }
inline bool bmptest(const Bitmap *b, int32_t i) {
  return (uint32_t)i < (uint32_t)b->nbits && bmptestin(b, i);
}
// the lowest set bit at or after i, or -1; the word of i is looked at
// inline, the levels above only when that word has nothing
int32_t bmpnextfar(const Bitmap *b, int32_t i);
inline int32_t bmpnext(const Bitmap *b, int32_t i) {
  if (i < 0) i = 0;
  if (i >= b->nbits) return -1;
  uint64_t bits = ~b->level[0][i >> 6] & (~0ull << (i & 63));
  if (bits) return ((i >> 6) << 6) + __builtin_ctzll(bits);
  return bmpnextfar(b, i);
}
// the lowest clear bit at or after i (below nbits), or nbits
int32_t bmpnextclr(const Bitmap *b, int32_t i);
