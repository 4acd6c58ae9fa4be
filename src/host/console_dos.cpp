// console_dos.cpp - DOS text files: CR LF reads as LF, 0x1A ends the file,
// and names that match a file of their directory ignoring ASCII case.
#include "host/console.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// One open DOS text stream. The records live in a fixed table: a source
// being loaded holds one, and loads nest only as deep as the file table.
struct DosFile {
  FILE *under;  // the file as it is on disk; nullptr marks a free record
  bool ended;   // 0x1A was seen: nothing more is ever delivered
};

constexpr int DOSMAX = 32;
DosFile Dosfile[DOSMAX];

// ASCII-only case folding: bytes from 0x80 up belong to Shift-JIS or
// UTF-8 names and must compare exactly whatever the locale says.
unsigned char asciilow(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool sameignoringcase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char x = asciilow(static_cast<unsigned char>(*a));
    unsigned char y = asciilow(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Copies src into out, cut to fit; true when it fitted whole.
bool copycut(char *out, size_t outsize, const char *src, size_t n) {
  if (outsize == 0) return false;
  size_t k = n < outsize - 1 ? n : outsize - 1;
  memcpy(out, src, k);
  out[k] = '\0';
  return k == n;
}

// Looks in dir for entries equal to base ignoring ASCII case. Returns the
// number of matches (counting stops at 2) and copies the first into match.
int findmatches(const char *dir, const char *base, char *match, size_t msize) {
  DIR *d = opendir(dir);
  if (!d) return 0;
  int found = 0;
  while (found < 2) {
    dirent *e = readdir(d);
    if (!e) break;
    if (!sameignoringcase(e->d_name, base)) continue;
    if (found == 0) copycut(match, msize, e->d_name, strlen(e->d_name));
    ++found;
  }
  closedir(d);
  return found;
}

// The DOS text rules applied in place to n bytes just read; returns the
// bytes left. A CR at the very end looks at the next byte of the file.
size_t dosfilter(DosFile *f, char *buf, size_t n) {
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = buf[i];
    if (c == '\x1a') {
      f->ended = true;
      break;
    }
    if (c == '\r') {
      if (i + 1 < n) {
        if (buf[i + 1] == '\n') {
          c = '\n';
          ++i;
        }
      } else {
        int next = getc(f->under);
        if (next == '\n')
          c = '\n';
        else if (next != EOF)
          ungetc(next, f->under);
      }
    }
    buf[o++] = c;
  }
  return o;
}

// At most one line a call: a pipe or a terminal under the stream is never
// waited on for more than the line that is being read.
ssize_t dosread(void *cookie, char *buf, size_t size) {
  DosFile *f = static_cast<DosFile *>(cookie);
  if (f->ended || size == 0) return 0;
  size_t n = 0;
  int c = 0;
  while (n < size && (c = getc_unlocked(f->under)) != EOF) {
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return ferror(f->under) ? -1 : 0;
  return static_cast<ssize_t>(dosfilter(f, buf, n));
}

int dosclose(void *cookie) {
  DosFile *f = static_cast<DosFile *>(cookie);
  int r = fclose(f->under);
  f->under = nullptr;
  return r;
}

}  // namespace

int conresolve(const char *name, char *out, size_t outsize) {
  size_t len = strlen(name);
  if (access(name, F_OK) == 0) return copycut(out, outsize, name, len) ? 0 : -1;

  const char *slash = strrchr(name, '/');
  const char *base = slash ? slash + 1 : name;
  size_t dirlen = slash ? static_cast<size_t>(slash - name) : 0;
  char dir[PATH_MAX];
  char match[NAME_MAX + 1];
  int found = 0;
  if (*base != '\0' && dirlen < sizeof dir) {
    if (!slash)
      strcpy(dir, ".");
    else if (dirlen == 0)
      strcpy(dir, "/");
    else
      copycut(dir, sizeof dir, name, dirlen);
    found = findmatches(dir, base, match, sizeof match);
  }
  if (found != 1) {
    copycut(out, outsize, name, len);
    return -1;
  }
  // the directory part is kept as written, slash included
  size_t keep = slash ? static_cast<size_t>(base - name) : 0;
  size_t mlen = strlen(match);
  if (outsize == 0 || keep + mlen >= outsize) {
    copycut(out, outsize, name, len);
    return -1;
  }
  memcpy(out, name, keep);
  memcpy(out + keep, match, mlen + 1);
  return 0;
}

FILE *condosopen(const char *name) {
  char path[PATH_MAX];
  if (conresolve(name, path, sizeof path) != 0 && !copycut(path, sizeof path, name, strlen(name))) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
#ifdef TAV_INERT
  // the fuzzing build reads regular files only: no device can make it wait
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
#endif
  FILE *under = fopen(path, "rb");
  if (!under) return nullptr;
  FILE *fp = condosfile(under);
  if (!fp) {
    int e = errno;
    fclose(under);
    errno = e;
  }
  return fp;
}

FILE *condosfile(FILE *under) {
  DosFile *f = nullptr;
  for (DosFile &d : Dosfile)
    if (!d.under) {
      f = &d;
      break;
    }
  if (!f) {
    errno = EMFILE;
    return nullptr;
  }
  f->under = under;
  f->ended = false;
  cookie_io_functions_t io = {dosread, nullptr, nullptr, dosclose};
  FILE *fp = fopencookie(f, "r", io);
  if (!fp) f->under = nullptr;
  return fp;
}
