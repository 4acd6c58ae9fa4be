// area.cpp - zero-filled blocks: small ones bounded by the original machine's
// limit, big ones reserved so that pages never touched cost nothing.
#include "core/area.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
// a big block starts with its own size, so that it can be given back whole
enum : size_t { HEADBYTES = 64 };
}  // namespace

void *areanew(int32_t count, int32_t recbytes, int32_t realbytes) {
  if (count < 1 || (int64_t)count * recbytes > AREAMAXBYTES) return nullptr;
  return calloc((size_t)count, (size_t)realbytes);
}

void *areabig(int64_t count, size_t recbytes) {
  if (count < 1 || recbytes == 0 || (uint64_t)count > (SIZE_MAX - HEADBYTES) / recbytes / 2)
    return nullptr;
  size_t bytes = HEADBYTES + (size_t)count * recbytes;
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) return nullptr;
  *(size_t *)p = bytes;
  return (char *)p + HEADBYTES;
}

void areadrop(void *block) {
  if (!block) return;
  char *p = (char *)block - HEADBYTES;
  munmap(p, *(size_t *)p);
}
