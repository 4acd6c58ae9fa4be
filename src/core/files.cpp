// files.cpp - the open-file table. Failures hand back the screen's stream,
// so a caller that goes on writes to standard output.
#include "core/files.h"

#include <fcntl.h>

#include "core/report.h"

// Maps small handles to streams through one shared table. Lftstd must be filled before lftini
// copies it in; after that lftput claims slots, lftget looks them up and lftcut empties them.
LftStd Lftstd;

namespace {
FileSlot table[LFTMAX];

void wrongfile(const char *routine) {
  errshow(routine, "ファイルの指定が違う", "wrong file appointment");
}
}  // namespace

void lftini() {
  static const int16_t access[5] = {1, 2, 2, 3, 2};
  for (int i = 0; i < LFTMAX; i++) table[i] = FileSlot{nullptr, 0};
  for (int i = 0; i < 5; i++) table[i] = FileSlot{Lftstd.stream[i], access[i]};
}

int16_t lftput(FILE *stream, int16_t access) {
  for (int16_t h = 2; h < LFTMAX; h++) {
    // Slots 2 to 4 are handed out again too, once lftcut has emptied them.
    if (table[h].stream) continue;
    table[h] = FileSlot{stream, access};
    return h;
  }
  errshow("lftput", "ファイルが多すぎる", "too many files");
  // The stream was not stored and is still open here.
  return 1;
}

FILE *lftget(int16_t handle, int16_t access) {
  // One shared bit is enough: a slot with access 3 serves a request for 2, since 3 & 2 is 2.
  if (handle >= 0 && handle < LFTMAX && table[handle].stream &&
      (access == LFTANY || (table[handle].access & access)))
    return table[handle].stream;
  wrongfile("lftget");
  return table[1].stream;
}

bool lftcut(int16_t handle) {
  if (handle < 2 || handle >= LFTMAX) {
    wrongfile("lftcut");
    return true;
  }
  FILE *stream = table[handle].stream;
  table[handle].stream = nullptr;
  if (!stream) return true;
  // Read before fclose, since the stream can't be used afterwards.
  bool lost = ferror(stream);
  return fclose(stream) == 0 && !lost;
}

FileSlot *lftslot(int16_t handle) { return &table[handle]; }

int fileopen(const char *path, int flags) {
  int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  // Clears O_NONBLOCK alone, keeping the other status flags.
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
