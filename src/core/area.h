// area.h - the fixed blocks every area is made of, obtained once at start-up.
// As on the original machine, one block never exceeds 65535 bytes.
#pragma once

#include <cstdint>

enum { AREAMAXBYTES = 65535 };

// count zero-filled records of recbytes bytes (their size on the original
// machine, which bounds count); nullptr when count < 1 or the block is too big
void *areanew(int32_t count, int32_t recbytes, int32_t realbytes);
