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
void bmpset(Bitmap *b, int32_t i);
void bmpclr(Bitmap *b, int32_t i);
bool bmptest(const Bitmap *b, int32_t i);
// the lowest set bit at or after i, or -1
int32_t bmpnext(const Bitmap *b, int32_t i);
// the lowest clear bit at or after i (below nbits), or nbits
int32_t bmpnextclr(const Bitmap *b, int32_t i);
