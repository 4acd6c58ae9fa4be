// xlttable.cpp - the XLT table of open pairs: opening or creating the two
// files of a pair, locking them, closing, and each operation's start and end.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/area.h"
#include "core/report.h"
#include "core/strings.h"
#include "xlt/xlt.h"
#include "xlt/xltcache.h"
#include "xlt/xltpriv.h"

namespace {

enum { XLTSLOTBYTES = 140 };  // a slot's size on the original machine
XltSlot *table;

const char *const emptynode = "0000000000000000000000000000\r\n\x1A";
const char *const emptytext = "0\r\n\x1A";

// opens a file for update, creating it with its first bytes when it does
// not exist; an existing file is never truncated
FILE *openpart(const char *name, const char *initial) {
  FILE *f = fopen(name, "r+b");
  if (f) return f;
  FILE *c = fopen(name, "wbx");
  if (!c) return nullptr;
  size_t n = strlen(initial);
  bool ok = fwrite(initial, 1, n, c) == n;
  if (fclose(c) != 0) ok = false;
  if (!ok) {
    remove(name);
    return nullptr;
  }
  return fopen(name, "r+b");
}

bool samefile(FILE *a, FILE *b) {
  struct stat sa, sb;
  if (fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// two slots on one file would each believe their own picture of it: both
// go without the cache and measure their files at every operation
void marksharing(int16_t x) {
  XltSlot *s = &table[x];
  for (int16_t i = 0; i < Xltcsz; i++) {
    XltSlot *o = &table[i];
    if (i == x || !o->inuse) continue;
    FILE *mine[2] = {s->nodes, s->texts}, *theirs[2] = {o->nodes, o->texts};
    bool shared = false;
    for (FILE *a : mine)
      for (FILE *b : theirs) shared = shared || samefile(a, b);
    if (!shared) continue;
    s->shared = o->shared = true;
    s->cacheid = o->cacheid = 0;
  }
}

// Another process writing the same pair would lose the puts of both, so
// each file of an open pair holds an exclusive advisory lock. Slots of this
// interpreter on the same file share the lock of the first one.
bool heldhere(FILE *f, int16_t except) {
  for (int16_t i = 0; i < Xltcsz; i++) {
    const XltSlot *o = &table[i];
    if (i != except && o->inuse && (samefile(f, o->nodes) || samefile(f, o->texts))) return true;
  }
  return false;
}

enum Lock { LOCKED, BUSY, UNLOCKED };  // UNLOCKED: the file system has no locks

// Only a lock another process holds (EWOULDBLOCK) keeps the pair shut. Any
// other failure (ENOLCK, EOPNOTSUPP: a file system without locks) lets the
// pair open without the lock; why is the system's reason.
Lock lockpart(FILE *f, int16_t x, int *why) {
  if (heldhere(f, x) || flock(fileno(f), LOCK_EX | LOCK_NB) == 0) return LOCKED;
  *why = errno;
  return errno == EWOULDBLOCK ? BUSY : UNLOCKED;
}

// after a slot has closed, the slots still open on its files take the lock
void relockall() {
  for (int16_t i = 0; i < Xltcsz; i++)
    if (table[i].inuse) {
      flock(fileno(table[i].nodes), LOCK_EX | LOCK_NB);
      flock(fileno(table[i].texts), LOCK_EX | LOCK_NB);
    }
}

// the checks of an opened pair: two distinct files, no other process on
// them; a pair the file system can't lock is said once as it opens
bool pairusable(XltSlot *s, int16_t x) {
  if (samefile(s->nodes, s->texts)) {
    errshow("xltopn", "ＸＬＴの二つのファイルが同じファイル", "XLT node and text files are one file");
    return false;
  }
  int why = 0;
  Lock nodes = lockpart(s->nodes, x, &why);
  Lock texts = nodes == BUSY ? BUSY : lockpart(s->texts, x, &why);
  if (nodes == BUSY || texts == BUSY) {
    errshow("xltopn", "ＸＬＴファイルを他のプロセスが使用中", "XLT files in use by another process");
    return false;
  }
  if (nodes == UNLOCKED || texts == UNLOCKED) {
    errsettle();
    fprintf(Errstream ? Errstream : stderr,
            "tav: XLT files %s and %s can't be locked (%s); the pair is not protected against "
            "other processes\n",
            s->nodename, s->textname, strerror(why));
  }
  return true;
}

bool nametext(int32_t s, char *out) {
  int32_t len = nstlen(s);
  if (len >= XLTNAMEMAX) {
    errshow("xltopn", "ＸＬＴ名が長過ぎる", "XLT name too long");
    return false;
  }
  if (nstgcs(s, out, XLTNAMEMAX) != len || (int32_t)strlen(out) != len) {
    errshow("xltopn", "ＸＬＴ名が正しくない", "bad XLT name");
    return false;
  }
  return true;
}

}  // namespace

int xltini(int16_t x) {
  table = (XltSlot *)areanew(x, XLTSLOTBYTES, (int32_t)sizeof(XltSlot));
  if (!table) return -1;
  if (xltcacheini() != 0) {
    free(table);
    table = nullptr;
    return -1;
  }
  Xltcsz = x;
  return 0;
}

void xltend() {
  if (table)
    for (int16_t i = 0; i < Xltcsz; i++) xltcls(i);
  free(table);
  table = nullptr;
  xltcacheend();
}

XltSlot *xltslot(int16_t x) {
  if (!table || x < 0 || x >= Xltcsz) return nullptr;
  return &table[x];
}

int xltchk(int16_t x) {
  XltSlot *s = xltslot(x);
  return s && s->inuse == 1 ? 0 : -1;
}

int32_t xltcount(int16_t x) {
  XltSlot *s = xltslot(x);
  return s ? s->nodebytes / XLTRECBYTES : 0;
}

int16_t xltopn(int32_t name, int32_t second) {
  if (!table) return -1;
  int16_t x = 0;
  while (x < Xltcsz && table[x].inuse) x++;
  if (x >= Xltcsz) return -1;
  XltSlot s{};
  char base[XLTNAMEMAX], other[XLTNAMEMAX];
  if (!nametext(name, base)) return -1;
  if (second > 0) {
    if (!nametext(second, other)) return -1;
    snprintf(s.nodename, sizeof s.nodename, "%s", base);
    snprintf(s.textname, sizeof s.textname, "%s", other);
  } else {
    snprintf(s.nodename, sizeof s.nodename, "%s.XLP", base);
    snprintf(s.textname, sizeof s.textname, "%s.XLE", base);
  }
  s.nodes = openpart(s.nodename, emptynode);
  if (!s.nodes) return -1;
  s.texts = openpart(s.textname, emptytext);
  if (!s.texts || !pairusable(&s, x)) {
    fclose(s.nodes);
    if (s.texts) fclose(s.texts);
    return -1;
  }
  s.inuse = 1;
  s.cur = 0;
  s.cacheid = xltcachenewid();
  xltmeasure(&s);
  table[x] = s;
  marksharing(x);
  return x;
}

int16_t xltcls(int16_t x) {
  if (xltchk(x) != 0) return -1;
  XltSlot *s = &table[x];
  fclose(s->nodes);
  fclose(s->texts);
  *s = XltSlot{};
  relockall();
  return x;
}

void xltbegin(int16_t x) {
  XltSlot *s = xltslot(x);
  if (!s || !s->inuse) return;
  if (s->shared) xltmeasure(s);
  xltcachebegin();
}

void xltflush(int16_t x) {
  XltSlot *s = xltslot(x);
  if (!s || !s->inuse) return;
  fflush(s->texts);
  fflush(s->nodes);
}
