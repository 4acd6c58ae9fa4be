// files.h - the open-file table: handles 0-19 to streams and their access.
// Handles 0-4 are the standard streams INP, OUT, ERR, AUX and PRN.
#pragma once

#include <cstdint>
#include <cstdio>

enum { LFTMAX = 20, INP = 0, OUT = 1, ERR = 2, AUX = 3, PRN = 4 };

// the access wanted by callers that only need the stream (ftell, fseek):
// any slot that holds a stream qualifies, whatever its access bits
enum { LFTANY = -1 };

struct FileSlot {
  FILE *stream;
  int16_t access;  // 1 read, 2 write
};

// the five standard streams, provided by the platform before lftini
struct LftStd {
  FILE *stream[5];
};
extern LftStd Lftstd;

void lftini();
int16_t lftput(FILE *stream, int16_t access);
FILE *lftget(int16_t handle, int16_t access);
// Closes the stream of a handle. False when bytes written to it were lost
// and no one has said so: its error mark is set (a write that did not
// check) or the flush of the close failed.
bool lftcut(int16_t handle);
FileSlot *lftslot(int16_t handle);

// Opens a file, device or FIFO without waiting: a FIFO that nobody reads
// fails with ENXIO at once instead of blocking the open. The descriptor
// is blocking again once open; -1 with errno when it can't be opened.
int fileopen(const char *path, int flags);
