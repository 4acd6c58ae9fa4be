// bitmap.cpp - many-level bitmaps: a bit per word of the level below that
// is full, up to a level of one word.
#include "core/bitmap.h"

#include <cstring>

#include "core/area.h"

namespace {

int64_t wordsof(int64_t bits) { return (bits + 63) >> 6; }

// bits at level k: nbits at level 0, then one per word of the level below
int64_t bitsat(const Bitmap *b, int k) {
  int64_t n = b->nbits;
  for (int j = 0; j < k; j++) n = wordsof(n);
  return n;
}

// the bits past the end of each level are taken, so no search finds them
void bmppad(Bitmap *b) {
  for (int k = 0; k < b->levels; k++) {
    int64_t n = bitsat(b, k);
    if (n & 63) b->level[k][n >> 6] |= ~0ull << (n & 63);
  }
}

}  // namespace

bool bmpinit(Bitmap *b, int32_t nbits, bool set) {
  memset(b, 0, sizeof *b);
  if (nbits < 0) nbits = 0;
  b->nbits = nbits;
  // at least two levels, the top one a single word
  int levels = 1;
  while (levels < 2 || bitsat(b, levels - 1) > 64) levels++;
  int64_t total = 0;
  for (int k = 0; k < levels; k++) total += wordsof(bitsat(b, k)) + 1;
  uint64_t *block = (uint64_t *)areabig(total, sizeof(uint64_t));
  if (!block) return false;
  b->levels = levels;
  for (int k = 0; k < levels; k++) {
    b->level[k] = block;
    block += wordsof(bitsat(b, k)) + 1;
  }
  if (set) {
    b->count = nbits;
  } else {
    for (int k = 0; k < levels; k++)
      memset(b->level[k], 0xFF, (size_t)wordsof(bitsat(b, k)) * 8);
  }
  bmppad(b);
  // the word after the last of level 0 is taken too: a look one bit past
  // the end needs no bound
  b->level[0][wordsof(nbits)] = ~0ull;
  return true;
}

void bmpend(Bitmap *b) {
  if (b->level[0]) areadrop(b->level[0]);
  memset(b, 0, sizeof *b);
}

void bmpfilled(Bitmap *b, int32_t w) {
  for (int k = 1; k < b->levels; k++) {
    uint64_t *up = &b->level[k][w >> 6];
    *up |= 1ull << (w & 63);
    if (*up != ~0ull) return;
    w >>= 6;
  }
}

void bmpopened(Bitmap *b, int32_t w) {
  for (int k = 1; k < b->levels; k++) {
    uint64_t *up = &b->level[k][w >> 6];
    bool wasfull = *up == ~0ull;
    *up &= ~(1ull << (w & 63));
    if (!wasfull) return;
    w >>= 6;
  }
}

namespace {

// the bits of word i >> 6 from i on, up to end
uint64_t runmask(int32_t i, int32_t end, int32_t *take) {
  int32_t lo = i & 63;
  *take = end - i < 64 - lo ? end - i : 64 - lo;
  return (*take == 64 ? ~0ull : (1ull << *take) - 1) << lo;
}

}  // namespace

void bmpclrrun(Bitmap *b, int32_t i, int32_t n) {
  for (int32_t end = i + n, take; i < end; i += take) {
    uint64_t mask = runmask(i, end, &take), old = b->level[0][i >> 6];
    b->level[0][i >> 6] = old | mask;
    b->count -= __builtin_popcountll(mask & ~old);
    if (old != ~0ull && (old | mask) == ~0ull) bmpfilled(b, i >> 6);
  }
}

void bmpsetrun(Bitmap *b, int32_t i, int32_t n) {
  for (int32_t end = i + n, take; i < end; i += take) {
    uint64_t mask = runmask(i, end, &take), old = b->level[0][i >> 6];
    b->level[0][i >> 6] = old & ~mask;
    b->count += __builtin_popcountll(mask & old);
    if (old == ~0ull && (old & ~mask) != ~0ull) bmpopened(b, i >> 6);
  }
}

int32_t bmpnextfar(const Bitmap *b, int32_t i) {
  // climb to the first level with a word not full after i's, then go down
  // through the lowest not-full word of each level below
  int64_t j = (int64_t)(i >> 6) + 1;
  for (int k = 1; k < b->levels; k++) {
    if (j >= bitsat(b, k)) return -1;
    uint64_t bits = ~b->level[k][j >> 6] & (~0ull << (j & 63));
    if (bits) {
      int64_t x = ((j >> 6) << 6) + __builtin_ctzll(bits);
      while (k > 0) {
        k--;
        x = (x << 6) + __builtin_ctzll(~b->level[k][x]);
      }
      return x < b->nbits ? (int32_t)x : -1;
    }
    j = (j >> 6) + 1;
  }
  return -1;
}

int32_t bmpnextclr(const Bitmap *b, int32_t i) {
  if (i < 0) i = 0;
  while (i < b->nbits) {
    uint64_t bits = b->level[0][i >> 6] & (~0ull << (i & 63));
    if (bits) {
      int32_t r = ((i >> 6) << 6) + __builtin_ctzll(bits);
      return r < b->nbits ? r : b->nbits;
    }
    i = ((i >> 6) + 1) << 6;
  }
  return b->nbits;
}
