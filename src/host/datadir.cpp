// datadir.cpp - the places the manual and the library are looked for.
#include "host/datadir.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "host/console.h"

#ifndef TAV_DATADIR
#define TAV_DATADIR ""
#endif
#ifndef TAV_BUILDDIR
#define TAV_BUILDDIR ""
#endif
#ifndef TAV_SOURCEDIR
#define TAV_SOURCEDIR ""
#endif

namespace {

// the directory that holds the running program; false when unknown
bool exedir(char *dir, size_t size) {
  ssize_t n = readlink("/proc/self/exe", dir, size - 1);
  if (n <= 0) return false;
  dir[n] = 0;
  char *slash = strrchr(dir, '/');
  if (!slash) return false;
  *slash = 0;
  return true;
}

// <prefix>/share/tav for a program in <prefix>/bin (any prefix works)
bool installed(const char *exe, char *out, size_t size) {
  const char *slash = strrchr(exe, '/');
  if (!slash) return false;
  snprintf(out, size, "%.*s/share/tav", (int)(slash - exe), exe);
  return true;
}

// A program somewhere under the build directory it was built in (the
// interpreter itself or a test program) reads the files of its source tree,
// so `make run` finds them before anything is installed.
bool inbuildtree(const char *exe) {
  char build[PATH_MAX];
  if (!TAV_BUILDDIR[0] || !realpath(TAV_BUILDDIR, build)) return false;
  size_t n = strlen(build);
  return strncmp(exe, build, n) == 0 && (exe[n] == '/' || exe[n] == 0);
}

}  // namespace

int datplaces(const char *name, const char *srcdir, char (*out)[DATPATH], int max) {
  int k = 0;
  auto add = [&](const char *dir) {
    if (k < max) snprintf(out[k++], DATPATH, "%s%s%s", dir, dir[0] ? "/" : "", name);
  };
  add("");
  if (strchr(name, '/')) return k;
  char exe[PATH_MAX], dir[PATH_MAX];
  bool known = exedir(exe, sizeof exe);
  if (known && installed(exe, dir, sizeof dir)) add(dir);
  if (TAV_DATADIR[0]) add(TAV_DATADIR);
  if (known && TAV_SOURCEDIR[0] && inbuildtree(exe)) {
    snprintf(dir, sizeof dir, "%s/%s", TAV_SOURCEDIR, srcdir);
    add(dir);
  }
  return k;
}

FILE *datopen(const char *name, const char *srcdir, FILE *(*opener)(const char *)) {
  char places[DATPLACES][DATPATH];
  int k = datplaces(name, srcdir, places, DATPLACES);
  if (!opener) opener = condosopen;
  for (int i = 0; i < k; i++)
    if (FILE *f = opener(places[i])) return f;
  return nullptr;
}
