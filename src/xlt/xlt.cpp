// xlt.cpp - the XLT table's block. A slot is the in-use flag, two 64-byte
// file names, their two streams and the current point: 140 bytes.
#include "xlt.h"

#include <cstdlib>

#include "../core/area.h"

int16_t Xltcsz = 4;

namespace {
enum { XLTSLOTBYTES = 140 };
void *table;
}  // namespace

int xltini(int16_t x) {
  table = areanew(x, XLTSLOTBYTES, XLTSLOTBYTES);
  if (!table) return -1;
  Xltcsz = x;
  return 0;
}

void xltend() {
  free(table);
  table = nullptr;
}
