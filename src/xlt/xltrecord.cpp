// xltrecord.cpp - the node records of an XLT pair: reading, appending and
// rewriting one record and its texts, and the dump of one node.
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
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>

#include "core/records.h"
#include "core/report.h"
#include "core/strings.h"
#include "xlt/xlt.h"
#include "xlt/xltcache.h"
#include "xlt/xltpriv.h"

namespace {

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

// the 28 field bytes of record n; false when they are not all there or
// not all hexadecimal
bool readfields(XltSlot *s, int16_t n, XltFields *f) {
  char buf[28];
  if (xltrawread(s->nodes, buf, sizeof buf, (int64_t)XLTRECBYTES * n) != (ssize_t)sizeof buf)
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
  return xltrawput(s->nodes, buf, 28, (int64_t)XLTRECBYTES * n);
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
  return xltrawwrite(s->texts, v, 3, pos);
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
  if (ftruncate(fileno(f), bytes) == 0) xltrawput(f, &mark, 1, bytes - 1);
  // what the files hold now, whether or not that worked
  xltmeasure(s);
}

bool intext(const XltSlot *s, int32_t pos) { return pos >= 0 && pos < s->textbytes; }

void fromfields(XltNode *q, int16_t n, const XltFields &f) {
  q->u = f.u;
  q->l = f.l;
  q->d = f.d;
  q->r = f.r;
  q->keypos = f.keypos;
  q->datapos = f.datapos;
  q->node = n;
}

XltFields fieldsof(const XltNode *q) {
  return XltFields{q->u, q->l, q->d, q->r, q->keypos, q->datapos};
}

// q as record n, with the texts as the read cache holds them: not placed
void fillfromcache(XltNode *q, int16_t n, const XltFields &f, const XltText &key,
                   const XltText &data) {
  fromfields(q, n, f);
  q->keybytes = key.bytes;
  q->keylen = key.len;
  q->databytes = data.bytes;
  q->datalen = data.len;
  q->placed = false;
}

// the room a new entry of a text needs in the text file
int32_t entrybytes(int32_t str) {
  int32_t len = nstlen(str);
  return estprefixlen(len) + len + 2;
}

}  // namespace

void xltbroken() { errshow("xltred", "壊れたＸＬＴファイル", "broken XLT file"); }

int16_t xltred(int16_t x, int32_t n, XltNode *q) {
  q->node = -1;
  if (xltchk(x) != 0) return -1;
  XltSlot *s = xltslot(x);
  if (n < 0 || n >= xltcount(x)) {
    seekfail("xltred");
    return -1;
  }
  XltText kt, dt;
  XltFields f;
  if (xltcacheget(s, (int16_t)n, &f, &kt, &dt)) {
    fillfromcache(q, (int16_t)n, f, kt, dt);
    return n;
  }
  if (!readfields(s, (int16_t)n, &f)) {
    xltbroken();
    return -1;
  }
  if (xltcachefill(s, (int16_t)n, f, &kt, &dt)) {
    fillfromcache(q, (int16_t)n, f, kt, dt);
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

int16_t xltnew(int16_t x, XltNode *q) {
  if (xltchk(x) != 0) return -1;
  XltSlot *s = xltslot(x);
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
  if (!xltrawput(s->nodes, rec, 31, (int64_t)XLTRECBYTES * n)) {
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
  XltSlot *s = xltslot(x);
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
  XltSlot *s = xltslot(x);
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
