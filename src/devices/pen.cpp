// pen.cpp - the Pen area's block of 119-byte pen records.
#include "pen.h"

#include <cstdlib>

#include "../core/area.h"

int16_t PenINo = 4;

namespace {
enum { PENRECORDBYTES = 119 };
void *area;
}  // namespace

int penarea(int16_t n) {
  area = areanew(n, PENRECORDBYTES, PENRECORDBYTES);
  if (!area) return -1;
  PenINo = n;
  return 0;
}

void penfree() {
  free(area);
  area = nullptr;
}
