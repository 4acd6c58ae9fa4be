// xlt.cpp - the XLT table and the node records: opening and creating the
// two files of a pair, reading, appending and rewriting one record and its
// texts, and the dump of one node.
//
// A record is 28 bytes of upper-case hexadecimal fields and CR LF: parent,
// left, side entry and right ("%04X" each), then the positions of the key
// and the data entries in the text file ("%06lX" each). Fields are read
// strictly: exactly their digits, either case; anything else is a broken
// record. Records and texts are read and written at their positions
// (pread, pwrite) in the order of the operation, so every write is in the
// operating system's hands when its call returns and a record that names
// texts is written only after them: an interrupted process never leaves a
// record pointing at bytes the text file does not have. The routines that
// read through the stream (the reports' path) are followed by fflush, so
// the stream never holds bytes of its own.
#include "xlt/xlt.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/area.h"
#include "core/records.h"
#include "core/report.h"
#include "core/strings.h"
#include "xlt/xltcache.h"

namespace {

enum { XLTSLOTBYTES = 140 };  // a slot's size on the original machine
XltSlot *table;

const char *const emptynode = "0000000000000000000000000000\r\n\x1A";
const char *const emptytext = "0\r\n\x1A";

void seekfail(const char *routine) { errshow(routine, "シーク出来ない", "can't seek"); }

void full(const char *routine) { errshow(routine, "ＸＬＴファイルが一杯", "XLT file full"); }

void cantwrite(const char *routine) { errshow(routine, "書き込めない", "can't write"); }

int hexdigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// exactly n hexadecimal digits; -1 when any byte is no digit
int32_t hexfield(const char *p, int n) {
  int32_t v = 0;
  for (int i = 0; i < n; i++) {
    int d = hexdigit((unsigned char)p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// bytes at a position of a file; the count read (short at the end)
ssize_t rawread(FILE *f, void *buf, size_t n, int64_t pos) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fileno(f), (char *)buf + got, n - got, (off_t)(pos + (int64_t)got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += (size_t)r;
  }
  return (ssize_t)got;
}

// the pieces written one after the other from a position; false when any
// byte could not be written
bool rawwrite(FILE *f, struct iovec *v, int count, int64_t pos) {
  while (count > 0) {
    ssize_t w = pwritev(fileno(f), v, count, (off_t)pos);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    pos += w;
    while (count > 0 && (size_t)w >= v->iov_len) {
      w -= (ssize_t)v->iov_len;
      v++;
      count--;
    }
    if (count > 0) {
      v->iov_base = (char *)v->iov_base + w;
      v->iov_len -= (size_t)w;
    }
  }
  return true;
}

bool rawput(FILE *f, const void *bytes, size_t n, int64_t pos) {
  struct iovec v = {const_cast<void *>(bytes), n};
  return rawwrite(f, &v, 1, pos);
}

// the 28 field bytes of record n; false when they are not all there or
// not all hexadecimal
bool readfields(XltSlot *s, int16_t n, XltFields *f) {
  char buf[28];
  if (rawread(s->nodes, buf, sizeof buf, (int64_t)XLTRECBYTES * n) != (ssize_t)sizeof buf)
    return false;
  int32_t v[6];
  static const int widths[6] = {4, 4, 4, 4, 6, 6};
  for (int i = 0, at = 0; i < 6; at += widths[i], i++)
    if ((v[i] = hexfield(buf + at, widths[i])) < 0) return false;
  f->u = (int16_t)v[0];
  f->l = (int16_t)v[1];
  f->d = (int16_t)v[2];
  f->r = (int16_t)v[3];
  f->keypos = v[4];
  f->datapos = v[5];
  return true;
}

// the 28 field bytes of a record, and CR LF and the end mark after them
// (31 bytes in all) for a new last record
void formatfields(char out[32], const XltNode *q) {
  snprintf(out, 32, "%04X%04X%04X%04X%06lX%06lX\r\n\x1A", (unsigned)(uint16_t)q->u,
           (unsigned)(uint16_t)q->l, (unsigned)(uint16_t)q->d, (unsigned)(uint16_t)q->r,
           (unsigned long)(q->keypos & 0xFFFFFF), (unsigned long)(q->datapos & 0xFFFFFF));
}

bool writefields(XltSlot *s, int16_t n, const XltNode *q) {
  char buf[32];
  formatfields(buf, q);
  return rawput(s->nodes, buf, 28, (int64_t)XLTRECBYTES * n);
}

// a text's entry, prefix, bytes and CR LF, at a position; the end mark
// after it when it goes to the end
bool writetext(XltSlot *s, int32_t str, int32_t pos, bool append) {
  const uint8_t *t = nstptr(str);
  if (!t) return false;
  int32_t len = nstlen(str);
  uint8_t prefix[8];
  int plen = estprefix(len, prefix);
  char tail[] = "\r\n\x1A";
  struct iovec v[3] = {{prefix, (size_t)plen}, {const_cast<uint8_t *>(t), (size_t)len},
                       {tail, append ? 3u : 2u}};
  return rawwrite(s->texts, v, 3, pos);
}

// a file's length and whether its last byte is the end mark
void measure(FILE *f, int32_t *bytes, bool *endmark) {
  *bytes = 0;
  *endmark = false;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size <= 0 || st.st_size > 0x7FFFFFFFL) return;
  *bytes = (int32_t)st.st_size;
  unsigned char last = 0;
  *endmark = rawread(f, &last, 1, st.st_size - 1) == 1 && last == 0x1A;
}

void measureall(XltSlot *s) {
  measure(s->nodes, &s->nodebytes, &s->nodeend);
  // the node file's end mark follows whole records only
  if (s->nodeend && s->nodebytes % XLTRECBYTES != 1) s->nodeend = false;
  measure(s->texts, &s->textbytes, &s->textend);
}

// A write that failed may have changed some of its bytes: what the cache
// holds of the pair is forgotten. An append that failed may have written
// over the end mark and past it, so the file is cut back to the length it
// had (bytes, the end mark its last) and the end mark written again: the
// file still takes appends.
void writefailed(XltSlot *s, FILE *f, int32_t bytes) {
  s->cacheid = s->shared ? 0 : xltcachenewid();
  if (!f || bytes <= 0) return;
  static const char mark = 0x1A;
  if (ftruncate(fileno(f), bytes) == 0) rawput(f, &mark, 1, bytes - 1);
  // what the files hold now, whether or not that worked
  measureall(s);
}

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

bool lockpart(FILE *f, int16_t x) {
  return heldhere(f, x) || flock(fileno(f), LOCK_EX | LOCK_NB) == 0;
}

// after a slot has closed, the slots still open on its files take the lock
void relockall() {
  for (int16_t i = 0; i < Xltcsz; i++)
    if (table[i].inuse) {
      flock(fileno(table[i].nodes), LOCK_EX | LOCK_NB);
      flock(fileno(table[i].texts), LOCK_EX | LOCK_NB);
    }
}

// the checks of an opened pair: two distinct files, no other process on them
bool pairusable(XltSlot *s, int16_t x) {
  if (samefile(s->nodes, s->texts)) {
    errshow("xltopn", "ＸＬＴの二つのファイルが同じファイル", "XLT node and text files are one file");
    return false;
  }
  if (!lockpart(s->nodes, x) || !lockpart(s->texts, x)) {
    errshow("xltopn", "ＸＬＴファイルを他のプロセスが使用中", "XLT files in use by another process");
    return false;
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

bool intext(const XltSlot *s, int32_t pos) { return pos >= 0 && pos < s->textbytes; }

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
  measureall(&s);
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
  if (s->shared) measureall(s);
  xltcachebegin();
}

void xltflush(int16_t x) {
  XltSlot *s = xltslot(x);
  if (!s || !s->inuse) return;
  fflush(s->texts);
  fflush(s->nodes);
}

void xltbroken() { errshow("xltred", "壊れたＸＬＴファイル", "broken XLT file"); }

void xltmk(XltNode *q) {
  *q = XltNode{};
  q->node = -1;
  q->key = nstempty();
  q->data = nstempty();
}

void xltdrop(XltNode *q) {
  nstfree(q->key);
  nstfree(q->data);
}

// a string number made to hold bytes kept elsewhere, compacting the area
// first when the record would not fit its half
static bool placebytes(int32_t s, const uint8_t *bytes, int32_t len) {
  if (!nstroom((int64_t)estprefixlen(len) + len)) {
    errshow("nstnew", "新しい文字列の為の空が無い", "no space for new string");
    return false;
  }
  EstPos start = nstnext();
  EstPos text = estenc(start, len);
  if (len > 0) memcpy(estat(text), bytes, (size_t)len);
  nstsetentry(s, start, text + (EstPos)len);
  return true;
}

bool xltplace(XltNode *q) {
  if (q->placed) return true;
  if (!placebytes(q->key, q->keybytes, q->keylen)) return false;
  if (!placebytes(q->data, q->databytes, q->datalen)) return false;
  q->placed = true;
  return true;
}

int xltkeycmp(int32_t key, const XltNode *b) {
  const uint8_t *ta = nstptr(key);
  int32_t la = ta ? nstlen(key) : 0;
  const uint8_t *tb = b->placed ? nstptr(b->key) : b->keybytes;
  int32_t lb = b->placed ? (tb ? nstlen(b->key) : 0) : b->keylen;
  int32_t n = la < lb ? la : lb;
  int c = n > 0 ? memcmp(ta, tb, (size_t)n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

static void fromfields(XltNode *q, int16_t n, const XltFields &f) {
  q->u = f.u;
  q->l = f.l;
  q->d = f.d;
  q->r = f.r;
  q->keypos = f.keypos;
  q->datapos = f.datapos;
  q->node = n;
}

static XltFields fieldsof(const XltNode *q) {
  return XltFields{q->u, q->l, q->d, q->r, q->keypos, q->datapos};
}

int16_t xltred(int16_t x, int32_t n, XltNode *q) {
  q->node = -1;
  if (xltchk(x) != 0) return -1;
  XltSlot *s = &table[x];
  if (n < 0 || n >= xltcount(x)) {
    seekfail("xltred");
    return -1;
  }
  XltText kt, dt;
  XltFields f;
  if (xltcacheget(s, (int16_t)n, &f, &kt, &dt)) {
    fromfields(q, (int16_t)n, f);
    q->keybytes = kt.bytes;
    q->keylen = kt.len;
    q->databytes = dt.bytes;
    q->datalen = dt.len;
    q->placed = false;
    return n;
  }
  if (!readfields(s, (int16_t)n, &f)) {
    xltbroken();
    return -1;
  }
  if (xltcachefill(s, (int16_t)n, f, &kt, &dt)) {
    fromfields(q, (int16_t)n, f);
    q->keybytes = kt.bytes;
    q->keylen = kt.len;
    q->databytes = dt.bytes;
    q->datalen = dt.len;
    q->placed = false;
    return n;
  }
  // texts the cache cannot take are read as they are, with their reports
  int32_t key = nstfef(q->key, s->texts, f.keypos);
  fflush(s->texts);
  if (key < 0) {
    errshow("xltred", "名前が読めない", "can't read name");
    return -1;
  }
  int32_t data = nstfef(q->data, s->texts, f.datapos);
  fflush(s->texts);
  if (data < 0) {
    errshow("xltred", "内容が読めない", "can't read content");
    return -1;
  }
  fromfields(q, (int16_t)n, f);
  q->keybytes = q->databytes = nullptr;
  q->keylen = nstlen(q->key);
  q->datalen = nstlen(q->data);
  q->placed = true;
  return n;
}

bool xltpeek(XltSlot *s, int16_t n, XltFields *f, XltText *key) {
  if (n < 0 || n >= s->nodebytes / XLTRECBYTES) return false;
  XltText data;
  if (xltcacheget(s, n, f, key, &data)) return true;
  return readfields(s, n, f) && xltcachefill(s, n, *f, key, &data);
}

// the room a new entry of a text needs in the text file
static int32_t entrybytes(int32_t str) {
  int32_t len = nstlen(str);
  return estprefixlen(len) + len + 2;
}

int16_t xltnew(int16_t x, XltNode *q) {
  if (xltchk(x) != 0) return -1;
  XltSlot *s = &table[x];
  // everything is checked before the first byte is written: a put that
  // cannot be completed leaves both files as they were
  if (!s->nodeend || !s->textend) {
    xltbroken();
    return -1;
  }
  int32_t n = xltcount(x);
  int32_t keyat = s->textbytes - 1;
  int32_t dataat = keyat + entrybytes(q->key);
  if (n > XLTMAXNODE || keyat > XLTMAXPOS || dataat > XLTMAXPOS) {
    full("xltnew");
    return -1;
  }
  if (!writetext(s, q->key, keyat, true)) {
    writefailed(s, s->texts, s->textbytes);
    errshow("xltnew", "名前が書けない", "can't write name");
    return -1;
  }
  s->textbytes = dataat + 1;
  if (!writetext(s, q->data, dataat, true)) {
    writefailed(s, s->texts, s->textbytes);
    errshow("xltnew", "内容が書けない", "can't write content");
    return -1;
  }
  s->textbytes = dataat + entrybytes(q->data) + 1;
  q->keypos = keyat;
  q->datapos = dataat;
  char rec[32];
  formatfields(rec, q);
  if (!rawput(s->nodes, rec, 31, (int64_t)XLTRECBYTES * n)) {
    writefailed(s, s->nodes, s->nodebytes);
    cantwrite("xltnew");
    return -1;
  }
  s->nodebytes = (n + 1) * XLTRECBYTES + 1;
  q->node = (int16_t)n;
  xltcachenew(s, q->node, fieldsof(q), q->key, q->data);
  return q->node;
}

int16_t xltpuc(int16_t x, int16_t n, XltNode *q) {
  if (xltchk(x) != 0) return -1;
  XltSlot *s = &table[x];
  if (n < 0 || n >= xltcount(x)) {
    seekfail("xltpuc");
    return -1;
  }
  if (!writefields(s, n, q)) {
    writefailed(s, nullptr, 0);
    cantwrite("xltpuc");
    return -1;
  }
  q->node = n;
  xltcacheset(s, n, fieldsof(q));
  return n;
}

int16_t xltwrt(int16_t x, int16_t n, XltNode *q) {
  if (xltchk(x) != 0) return -1;
  XltSlot *s = &table[x];
  if (n < 0 || n >= xltcount(x)) {
    seekfail("xltwrt");
    return -1;
  }
  XltFields f;
  int32_t old;
  if (!xltcachelen(s, n, &f, &old)) {
    if (!readfields(s, n, &f)) {
      xltbroken();
      return -1;
    }
    old = estlenef(s->texts, f.datapos);
    fflush(s->texts);
  }
  int32_t len = nstlen(q->data);
  int32_t at = f.datapos;
  // an old entry that reaches the end mark (a damaged file) is not
  // overwritten: the text goes to the end like a longer one
  bool inplace = old >= len && intext(s, at) && at + entrybytes(q->data) <= s->textbytes - 1;
  // nor is one whose bytes would run into the record's own key entry
  int32_t keyend = f.keypos + estprefixlen(q->keylen) + q->keylen + 2;
  if (inplace && at < keyend && f.keypos < at + entrybytes(q->data)) inplace = false;
  if (!inplace) {
    if (!s->textend) {
      xltbroken();
      return -1;
    }
    at = s->textbytes - 1;
    if (at > XLTMAXPOS) {
      full("xltwrt");
      return -1;
    }
  }
  if (!writetext(s, q->data, at, !inplace)) {
    writefailed(s, inplace ? nullptr : s->texts, s->textbytes);
    errshow("xltwrt", "内容が書けない", "can't write content");
    return -1;
  }
  if (!inplace) s->textbytes = at + entrybytes(q->data) + 1;
  q->datapos = at;
  if (!writefields(s, n, q)) {
    writefailed(s, nullptr, 0);
    cantwrite("xltwrt");
    return -1;
  }
  q->node = n;
  xltcachedata(s, n, fieldsof(q), q->data, inplace);
  return n;
}

int16_t xltdmp(int16_t x, int32_t n) {
  XltNode q;
  xltmk(&q);
  int16_t r = -1;
  if (xltchk(x) == 0 && xltred(x, n, &q) >= 0 && xltplace(&q)) {
    FILE *f = Errstream ? Errstream : stderr;
    fprintf(f, "NM=%02d  ND=%05d\n", x, n);
    fprintf(f, "      U=%05d\n", q.u);
    fprintf(f, " L=%05d    R=%05d\n", q.l, q.r);
    fprintf(f, "      D=%05d\n", q.d);
    fprintf(f, "%05ld ", (long)q.keypos);
    nstdmp(q.key);
    fprintf(f, "%05ld ", (long)q.datapos);
    nstdmp(q.data);
    r = (int16_t)n;
  }
  xltdrop(&q);
  return r;
}
