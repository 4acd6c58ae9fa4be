// area.cpp - zero-filled blocks, bounded by the original machine's limit.
#include "area.h"

#include <cstdlib>

void *areanew(int32_t count, int32_t recbytes, int32_t realbytes) {
  if (count < 1 || (int64_t)count * recbytes > AREAMAXBYTES) return nullptr;
  return calloc((size_t)count, (size_t)realbytes);
}
