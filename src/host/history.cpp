// history.cpp - the history file. Each save reads the file again under a
// lock and adds this session's entries to what is there, so two sessions
// open at once both keep their lines instead of the last writer winning.
#include "host/history.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry in the file's form: escaped, without its newline. Entries of the
// line editor are far shorter; a longer line of the file is not an entry.
constexpr size_t LINEMAX = 65536;

// The session's entries not yet written, in the file's form, each followed
// by a newline; Lastat is where the newest one starts.
constexpr size_t PENDMAX = 4 * LINEMAX;
char Pend[PENDMAX];
size_t Pendn, Lastat;

// The session's newest entry as the file has it, and whether the first
// entry waiting in Pend is to take its place there.
char Saved[LINEMAX];
size_t Savedn;
bool Havesaved, Replace;

size_t encode(const char *in, size_t n, char *out) {
  size_t o = 0;
  for (size_t i = 0; i < n && o + 2 < LINEMAX; ++i) {
    if (in[i] == '\\' || in[i] == '\n') {
      out[o++] = '\\';
      out[o++] = in[i] == '\n' ? 'n' : '\\';
    } else {
      out[o++] = in[i];
    }
  }
  return o;
}

size_t decode(char *line, size_t n) {
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    if (line[i] == '\\' && i + 1 < n && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
      line[o++] = line[++i] == 'n' ? '\n' : '\\';
      continue;
    }
    line[o++] = line[i];
  }
  return o;
}

// Makes room for need more bytes by dropping the oldest waiting entries.
void pendroom(size_t need) {
  while (Pendn > 0 && Pendn + need > PENDMAX) {
    const char *nl = static_cast<const char *>(memchr(Pend, '\n', Pendn));
    size_t cut = nl ? static_cast<size_t>(nl - Pend) + 1 : Pendn;
    memmove(Pend, Pend + cut, Pendn - cut);
    Pendn -= cut;
    Lastat = Lastat >= cut ? Lastat - cut : 0;
    Replace = false;  // the entry that was to be replaced went with them
  }
}

void pendput(const char *entry, size_t n) {
  static char line[LINEMAX];
  size_t k = encode(entry, n, line);
  pendroom(k + 1);
  Lastat = Pendn;
  memcpy(Pend + Pendn, line, k);
  Pendn += k;
  Pend[Pendn++] = '\n';
}

// One line of the file: false at its end. Lines too long to be an entry
// are passed over; the newline is not kept.
bool lineread(FILE *fp, char *line, size_t *n) {
  for (;;) {
    if (!fgets(line, LINEMAX + 2, fp)) return false;
    size_t k = strlen(line);
    if (k > 0 && line[k - 1] == '\n') {
      *n = k - 1;
      return true;
    }
    if (feof(fp)) {  // the last line without its newline
      *n = k;
      return true;
    }
    int c;
    while ((c = getc(fp)) != EOF && c != '\n') {
    }
  }
}

bool sameline(const char *line, size_t n) { return n == Savedn && memcmp(line, Saved, n) == 0; }

// Locks the directory of the history file: one lock for every session,
// held across the rename that replaces the file. The descriptor to close,
// or -1 where there are no locks (some network file systems) or something
// else holds the directory for more than a second: the merge then goes on
// without one rather than keep the prompt waiting.
int lockdir(const char *path) {
  char dir[PATH_MAX] = ".";
  const char *slash = strrchr(path, '/');
  if (slash) {
    size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);  // "/x" lives in "/"
    if (n >= sizeof dir) return -1;
    memcpy(dir, path, n);
    dir[n] = '\0';
  }
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; ++waited) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited == 200) {
      close(fd);
      return -1;
    }
    usleep(5000);
  }
  return fd;
}

// Counts the file's entries and finds the last one equal to Saved.
void survey(FILE *in, char *line, long *count, long *replaced) {
  size_t n;
  *count = 0;
  *replaced = -1;
  while (lineread(in, line, &n)) {
    if (n == 0) continue;
    if (Replace && sameline(line, n)) *replaced = *count;
    ++*count;
  }
}

long pendcount() {
  long k = 0;
  for (size_t i = 0; i < Pendn; ++i)
    if (Pend[i] == '\n') ++k;
  return k;
}

// The merged history: the file's entries but the replaced one, then the
// new ones, without the oldest beyond HISKEEP.
bool merge(FILE *in, FILE *out) {
  static char line[LINEMAX + 2];
  long count = 0, replaced = -1;
  if (in) survey(in, line, &count, &replaced);
  long total = count - (replaced >= 0 ? 1 : 0) + pendcount();
  long skip = total > HISKEEP ? total - HISKEEP : 0;
  if (in) {
    rewind(in);
    size_t n;
    long at = -1;
    while (lineread(in, line, &n)) {
      if (n == 0) continue;
      if (++at == replaced) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      fwrite(line, 1, n, out);
      putc('\n', out);
    }
    if (ferror(in)) return false;
  }
  for (size_t i = 0; i < Pendn;) {
    const char *nl = static_cast<const char *>(memchr(Pend + i, '\n', Pendn - i));
    size_t end = static_cast<size_t>(nl - Pend) + 1;
    if (skip > 0)
      --skip;
    else
      fwrite(Pend + i, 1, end - i, out);
    i = end;
  }
  return fflush(out) == 0 && !ferror(out);
}

void written() {
  Savedn = Pendn - Lastat - 1;
  memcpy(Saved, Pend + Lastat, Savedn);
  Havesaved = true;
  Replace = false;
  Pendn = Lastat = 0;
}

// Where the last save failed and why, said once when the session ends;
// empty while the file holds every entry.
char Unsavedpath[PATH_MAX];
char Unsavedwhy[128];

int unsaved(const char *path, const char *why) {
  snprintf(Unsavedpath, sizeof Unsavedpath, "%s", path);
  snprintf(Unsavedwhy, sizeof Unsavedwhy, "%s", why);
  return -1;
}

// The file the history lives in: the path itself, or the file a symbolic
// link there leads to, so that the save replaces that file and the link
// stays. A link to a file not made yet leads to that name in its directory.
bool histarget(const char *path, char *out) {
  if (realpath(path, out)) return true;
  if (errno != ENOENT) return false;
  struct stat st;
  char to[PATH_MAX];
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
    snprintf(out, PATH_MAX, "%s", path);  // no file yet: made where it is named
    return true;
  }
  ssize_t n = readlink(path, to, sizeof to - 1);
  if (n < 0) return false;
  to[n] = '\0';
  char full[PATH_MAX];
  const char *slash = strrchr(path, '/');
  int k = to[0] == '/' || !slash
              ? snprintf(full, sizeof full, "%s", to)
              : snprintf(full, sizeof full, "%.*s/%s", static_cast<int>(slash - path), path, to);
  if (k < 0 || static_cast<size_t>(k) >= sizeof full) {
    errno = ENAMETOOLONG;
    return false;
  }
  char *cut = strrchr(full, '/');  // the link's directory must be there already
  const char *within = ".", *base = full;
  if (cut) {
    within = cut == full ? "/" : full;
    *cut = '\0';
    base = cut + 1;
  }
  char dir[PATH_MAX];
  if (!realpath(within, dir)) return false;
  k = snprintf(out, PATH_MAX, "%s/%s", strcmp(dir, "/") == 0 ? "" : dir, base);
  if (k >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Why the file at target must not be replaced, or nullptr: something
// other than a file, or a file no one may write (kept so on purpose).
const char *refusal(FILE *in, const char *target, struct stat *st) {
  if (fstat(fileno(in), st) != 0) return strerror(errno);
  if (S_ISDIR(st->st_mode)) return strerror(EISDIR);
  if (!S_ISREG(st->st_mode)) return "not a regular file";
  if ((st->st_mode & 0222) == 0 || access(target, W_OK) != 0) return strerror(EACCES);
  return nullptr;
}

}  // namespace

void hisload(const char *path, void (*each)(const char *entry, size_t n)) {
  FILE *fp = fopen(path, "rb");
  if (!fp) return;
  static char line[LINEMAX + 2];
  size_t n;
  while (lineread(fp, line, &n)) {
    n = decode(line, n);
    if (n > 0) each(line, n);
  }
  fclose(fp);
}

void hisadd(const char *entry, size_t n) { pendput(entry, n); }

void hisgrow(const char *entry, size_t n) {
  if (Pendn > 0) {
    Pendn = Lastat;  // still waiting: the longer text simply replaces it
  } else if (Havesaved) {
    Replace = true;
  }
  pendput(entry, n);
}

int hissave(const char *path) {
  if (Pendn == 0) return 0;
  char target[PATH_MAX], tmp[PATH_MAX];
  if (!histarget(path, target)) return unsaved(path, strerror(errno));
  int k = snprintf(tmp, sizeof tmp, "%s.XXXXXX", target);
  if (k < 0 || static_cast<size_t>(k) >= sizeof tmp) return unsaved(path, strerror(ENAMETOOLONG));
  int lock = lockdir(target);
  FILE *in = fopen(target, "rbe");
  struct stat st {};
  const char *refused = nullptr;
  if (!in && errno != ENOENT) refused = strerror(errno);
  if (in) refused = refusal(in, target, &st);
  if (refused) {  // there, but not to be replaced: left as it is
    if (in) fclose(in);
    if (lock >= 0) close(lock);
    return unsaved(path, refused);
  }
  int fd = mkstemp(tmp);
  int why = fd < 0 ? errno : 0;
  FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && !out) why = errno;
  // the new file takes the old one's mode; a new history is the user's alone
  bool good = out && (!in || fchmod(fd, st.st_mode & 07777) == 0) && merge(in, out) &&
              fsync(fd) == 0;
  if (out && !good) why = errno;
  if (out) {
    if (fclose(out) != 0 && good) {
      why = errno;
      good = false;
    }
  } else if (fd >= 0) {
    close(fd);
  }
  if (good && rename(tmp, target) != 0) {
    why = errno;
    good = false;
  }
  if (!good && fd >= 0) unlink(tmp);
  if (in) fclose(in);
  if (lock >= 0) close(lock);  // after the rename: the next session reads the new file
  if (!good) return unsaved(path, strerror(why));
  Unsavedpath[0] = '\0';
  written();
  return 0;
}

void hisreset() {
  Pendn = Lastat = Savedn = 0;
  Havesaved = Replace = false;
  Unsavedpath[0] = '\0';
}

// The path is the user's own bytes: written to standard error as it is, not
// through the report stream, which takes its text for Shift-JIS.
void hisend() {
  if (Unsavedpath[0]) {
    fprintf(stderr, "tav: can't save the history in %s: %s\n", Unsavedpath, Unsavedwhy);
    fflush(stderr);
  }
  hisreset();
}
