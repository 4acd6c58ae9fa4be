// area.h - the fixed blocks every area is made of, obtained once at start-up:
// small ones bounded as on the original machine, and big reserved ones.
#pragma once

#include <cstddef>
#include <cstdint>

enum { AREAMAXBYTES = 65535 };

// count zero-filled records of recbytes bytes (their size on the original
// machine, which bounds count); nullptr when count < 1 or the block is too big
void *areanew(int32_t count, int32_t recbytes, int32_t realbytes);
// count zero records of recbytes bytes, reserved from the system but given
// memory only page by page as they are first touched; nullptr when count < 1
// or the system will not reserve that much. Released with areadrop.
void *areabig(int64_t count, size_t recbytes);
void areadrop(void *block);
