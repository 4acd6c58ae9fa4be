// midi.cpp - the Midiq area's block of 278-byte queue records.
#include "midi.h"

#include <cstdlib>

#include "../core/area.h"

int16_t MidINo = 4;

namespace {
enum { MIDIQUEUEBYTES = 278 };
void *area;
}  // namespace

int midarea(int16_t n) {
  area = areanew(n, MIDIQUEUEBYTES, MIDIQUEUEBYTES);
  if (!area) return -1;
  MidINo = n;
  return 0;
}

void midfree() {
  free(area);
  area = nullptr;
}
