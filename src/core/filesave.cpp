// filesave.cpp - a file written whole beside itself and then renamed into
// its place, so that a failed write never leaves one cut short.
#include "core/filesave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "core/files.h"

SaveResult filesave(const char *path, int devflags, bool (*write)(FILE *f, void *data), void *data) {
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd = fileopen(path, O_WRONLY | devflags);
    FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
      if (fd >= 0) close(fd);
      return SAVENOTOPENED;
    }
    bool ok = write(f, data) && fflush(f) == 0;
    return fclose(f) == 0 && ok ? SAVEDONE : SAVENOTWRITTEN;
  }
  char tmp[PATH_MAX + 8];
  if (snprintf(tmp, sizeof tmp, "%s.XXXXXX", path) >= (int)sizeof tmp) return SAVENOTOPENED;
  int fd = mkstemp(tmp);
  if (fd < 0) return SAVENOTOPENED;
  // mkstemp makes it 0600; the file gets what a new file would have
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(tmp);
    return SAVENOTOPENED;
  }
  bool ok = write(f, data) && fflush(f) == 0;
  if (fclose(f) != 0) ok = false;
  if (ok && rename(tmp, path) == 0) return SAVEDONE;
  unlink(tmp);
  return SAVENOTWRITTEN;
}
