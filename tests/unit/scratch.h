// scratch.h - where the unit tests make their temporary directories and
// files: under $TMPDIR when it is set, else under /tmp.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavtest {

// the directory temporary directories and files go in
inline std::string tempbase() {
  const char *t = getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// A new directory in tempbase, its name the prefix and six characters of
// mkdtemp's; "" when it can't be made.
inline std::string tempdir(const char *prefix) {
  std::string path = tempbase() + "/" + prefix + "XXXXXX";
  return mkdtemp(path.data()) ? path : std::string();
}

// A new empty file in tempbase, named as tempdir names; "" when it can't be
// made.
inline std::string tempfile(const char *prefix) {
  std::string path = tempbase() + "/" + prefix + "XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

// A new scratch directory that the test then works in, for names that
// must be short: dir is set to it and left to the directory left; false
// when either can't be had.
inline bool enterscratch(const char *prefix, std::string *dir, std::string *left) {
  *dir = tempdir(prefix);
  char cwd[4096];
  if (dir->empty() || !getcwd(cwd, sizeof cwd)) return false;
  *left = cwd;
  return chdir(dir->c_str()) == 0;
}

}  // namespace tavtest
