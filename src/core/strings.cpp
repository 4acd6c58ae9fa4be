// strings.cpp - the string area. Texts are appended to the current half as
// counted records; releasing only empties a number's entry; when the append
// point passes the change point, live records are copied, in number order,
// to the start of the other half, which becomes current.
#include "core/strings.h"

#include <cstdlib>
#include <cstring>

#include "core/area.h"
#include "core/bitmap.h"
#include "core/report.h"
#include "core/sjis.h"

int32_t Nsize;      // N, string numbers
int32_t *Nsttags;   // a word for other modules per number, cleared with its text

namespace {

int32_t Esize;      // E, bytes in each half
int32_t Csize;      // C, the change offset (E - 512; may be negative)
// entry n holds the complement of its record's position, so that an entry
// never touched, zero, is empty (ESTNONE) and costs no memory
uint32_t *ptab;
// both halves in one block, the second right after the first, so that a
// position is an offset into it
uint8_t *halves;
EstPos nextpt;      // NEXT POINT
int64_t changept;   // CHANGE POINT (signed: C may lie before the half)
EstPos curbase;     // first byte of the current half
int32_t rover;      // the number handed out last
// a record has become garbage since the last compaction: without one, a
// compaction would copy every live text to gain nothing
bool garbage;
// NEXT POINT right after the last compaction: the bytes in use it copied
EstPos compacted;
uint32_t compactions;  // how many have run
// the record number 0 held before the creation under way took it again:
// a creation copying from number 0 into number 0 reads its source there
// (the record stays in place until the next compaction, which cannot come
// before the copy)
EstPos was0 = ESTNONE;
Bitmap freenums;    // bit n: entry n (1..N-1) is empty
bool tagged;        // a word has been kept since the tags were last cleared
// a line read by nstgets before it becomes a text: as long as the longest
// text of a half, reserved so that only the bytes of long lines cost memory
uint8_t *getsbuf;

inline EstPos ent(int32_t n) { return ~ptab[n]; }
inline void setent(int32_t n, EstPos p) { ptab[n] = ~p; }

const char JUNDEF[] = "文字列未定義";
const char EUNDEF[] = "undefined";

bool nsttext(int32_t s, const uint8_t **text, int32_t *len) {
  if (s < 0 || s >= Nsize || ent(s) == ESTNONE) {
    *text = nullptr;
    *len = 0;
    return false;
  }
  EstPos t;
  *len = estdec(ent(s), &t);
  *text = estat(t);
  return true;
}

void nstnospace() {
  errshow("nstnew", "新しい文字列の為の空が無い", "no space for new string");
}

// The steps of nstbegin for a text of fewer than 32 bytes (its prefix is one
// byte) when its number is the next free one after the rover, no compaction
// is due and the record fits: the same steps without the general searches
// and checks. ESTNONE, with nothing changed, when nstbegin must decide.
EstPos nstbeginquick(int32_t len, int32_t *num) {
  if (len < 0 || len >= 32) return ESTNONE;
  int32_t n = bmpnext(&freenums, rover + 1);
  if (n < 1) return ESTNONE;
  if ((int64_t)nextpt >= changept && (nextpt - compacted) * 2 >= compacted - curbase)
    return ESTNONE;  // nstnew would compact
  if ((int64_t)nextpt + 1 + len > (int64_t)curbase + Esize) return ESTNONE;
  was0 = ESTNONE;
  rover = n;
  if (ent(n) != ESTNONE) garbage = true;
  setent(n, nextpt);
  Nsttags[n] = 0;
  bmpclrin(&freenums, n);  // n is free and inside: bmpnext found it
  *estat(nextpt) = (uint8_t)(0x30 + len);
  EstPos text = nextpt + 1;
  nextpt = text + (EstPos)len;
  *num = n;
  return text;
}

// Chooses a number and room for a record of len bytes; writes the prefix and
// points the entry at it. Returns where the text goes, or ESTNONE when it does
// not fit (the creation then yields 0, holding the empty text when it can).
EstPos nstbegin(int32_t len, int32_t *num) {
  EstPos quick = nstbeginquick(len, num);
  if (quick != ESTNONE) return quick;
  was0 = ESTNONE;
  int32_t n = nstnew();
  if (len < 0) len = 0;
  if (!nstroom((int64_t)estprefixlen(len) + len)) {
    if (n != 0) nstnospace();
    n = 0;
    if (ent(0) != ESTNONE) garbage = true;
    setent(0, ESTNONE);
    Nsttags[0] = 0;
    if (nstroom(1)) {
      setent(0, nextpt);
      nextpt = estenc(nextpt, 0);
    }
    *num = 0;
    return ESTNONE;
  }
  if (ent(n) != ESTNONE) garbage = true;  // number 0 taken again
  if (n == 0) was0 = ent(0);
  setent(n, nextpt);
  Nsttags[n] = 0;
  if (n != 0) bmpclr(&freenums, n);
  EstPos text = estenc(nextpt, len);
  nextpt = text + (EstPos)len;
  *num = n;
  return text;
}

int hexval(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

uint8_t *estat(EstPos p) { return halves + p; }

int estprefix(int32_t len, uint8_t *out) {
  int k = 0;
  uint32_t l = (uint32_t)(len < 0 ? 0 : len);
  while (l >= 32) {
    out[k++] = (uint8_t)(0x50 + (l & 31));
    l >>= 5;
  }
  out[k++] = (uint8_t)(0x30 + l);
  return k;
}

int estprefixlen(int32_t len) {
  uint8_t tmp[8];
  return estprefix(len, tmp);
}

EstPos estenc(EstPos at, int32_t len) {
  uint8_t tmp[8];
  int k = estprefix(len, tmp);
  memcpy(estat(at), tmp, (size_t)k);
  return at + (EstPos)k;
}

int32_t estdec(EstPos rec, EstPos *text) {
  const uint8_t *p = estat(rec);
  uint32_t len = 0;
  int shift = 0, k = 0;
  while (p[k] >= 0x50 && shift < 30) {
    len += (uint32_t)(p[k] - 0x50) << shift;
    shift += 5;
    k++;
  }
  len += (uint32_t)(p[k] - 0x30) << shift;
  if (text) *text = rec + (EstPos)k + 1;
  return (int32_t)len;
}

int32_t estreclen(EstPos rec) {
  EstPos text;
  int32_t len = estdec(rec, &text);
  return (int32_t)(text - rec) + len;
}

int nstini(int32_t n, int32_t e, int32_t c) {
  if (n < 1 || n > NSTMAXNUMS || e < 1 || e > ESTMAXBYTES) return -1;
  ptab = (uint32_t *)areabig(n, sizeof(uint32_t));
  Nsttags = (int32_t *)areabig(n, sizeof(int32_t));
  halves = (uint8_t *)areabig(2 * (int64_t)e, 1);
  getsbuf = (uint8_t *)areabig(e, 1);
  if (!ptab || !Nsttags || !halves || !getsbuf || !bmpinit(&freenums, n, true)) {
    nstend();
    return -1;
  }
  bmpclr(&freenums, 0);  // number 0 is never handed out
  Nsize = n;
  Esize = e;
  Csize = c;
  nextpt = 0;
  curbase = 0;
  changept = Csize;
  rover = 0;
  garbage = false;
  tagged = false;
  compacted = 0;
  return 0;
}

void nstend() {
  areadrop(halves);
  areadrop(ptab);
  areadrop(Nsttags);
  areadrop(getsbuf);
  getsbuf = nullptr;
  bmpend(&freenums);
  Nsttags = nullptr;
  halves = nullptr;
  ptab = nullptr;
  Nsize = 0;
}

int32_t estsize() { return Esize; }
int32_t nstsize() { return Nsize; }
int32_t nstfrees() { return freenums.count; }
int32_t nstrover() { return rover; }

int32_t estfrees() {
  estchg();
  return Esize - (int32_t)(nextpt - curbase);
}

void estchg() {
  garbage = false;
  compactions++;
  EstPos target = curbase == 0 ? (EstPos)Esize : 0;
  EstPos d = target;
  // in number order; the free map skips the runs of empty entries
  for (int32_t i = bmpnextclr(&freenums, 0); i < Nsize; i = bmpnextclr(&freenums, i + 1)) {
    if (ent(i) == ESTNONE) continue;
    int32_t size = estreclen(ent(i));
    memcpy(estat(d), estat(ent(i)), (size_t)size);
    setent(i, d);
    d += (EstPos)size;
  }
  curbase = target;
  changept = (int64_t)target + Csize;
  nextpt = d;
  compacted = d;
}

uint32_t estcompactions() { return compactions; }

// the compaction a creation asks for, run only when it can gain room
static void estgain() {
  if (garbage) estchg();
}

bool nstroom(int64_t size) {
  if (size < 0 || size > Esize) return false;  // never fits: no compaction for it
  if ((int64_t)nextpt + size <= (int64_t)curbase + Esize) return true;
  estgain();
  return (int64_t)nextpt + size <= (int64_t)curbase + Esize;
}

EstPos nstnext() { return nextpt; }

void nstsettag(int32_t s, int32_t v) {
  if (s >= 0 && s < Nsize && ent(s) != ESTNONE) {
    Nsttags[s] = v;
    tagged = true;
  }
}

void nstcleartags() {
  if (!tagged) return;  // as at start-up: no page of the table is touched
  // only numbers in use can hold a word, and the free map skips the others
  for (int32_t i = bmpnextclr(&freenums, 0); i < Nsize; i = bmpnextclr(&freenums, i + 1))
    Nsttags[i] = 0;
  tagged = false;
}

void nstsetentry(int32_t s, EstPos rec, EstPos next) {
  if (s < 0 || s >= Nsize) return;
  if (ent(s) != ESTNONE) garbage = true;
  setent(s, rec);
  Nsttags[s] = 0;
  if (s != 0) bmpclr(&freenums, s);
  nextpt = next;
}

int32_t nstnew() {
  int32_t i = bmpnext(&freenums, rover + 1);
  if (i < 0) i = bmpnext(&freenums, 1);
  if (i < 1) {
    nstnospace();
    return 0;
  }
  rover = i;
  // When the texts in use fill most of a half, a compaction leaves NEXT POINT
  // at or near the change point: the next one waits until at least half as
  // many bytes as it copied have been appended since (a record that does not
  // fit compacts at once, in nstroom), so that no pattern of creations
  // compacts the whole area at each one.
  if ((int64_t)nextpt >= changept && (nextpt - compacted) * 2 >= compacted - curbase) estgain();
  return i;
}

// the bytes of a short text (below 32) into new room, as memcpy, without
// its call: two moves that may overlap cover any length of a size class
static inline void estcopyshort(uint8_t *to, const uint8_t *from, int32_t len) {
  if (len >= 16) {
    memcpy(to, from, 16);
    memcpy(to + len - 16, from + len - 16, 16);
  } else if (len >= 8) {
    memcpy(to, from, 8);
    memcpy(to + len - 8, from + len - 8, 8);
  } else if (len >= 4) {
    memcpy(to, from, 4);
    memcpy(to + len - 4, from + len - 4, 4);
  } else {
    for (int32_t i = 0; i < len; i++) to[i] = from[i];
  }
}

int32_t nstmakelen(const void *bytes, int32_t n) {
  int32_t num;
  EstPos t = nstbegin(n, &num);
  if (t == ESTNONE) return num;
  if (n < 32) estcopyshort(estat(t), (const uint8_t *)bytes, n);
  else memcpy(estat(t), bytes, (size_t)n);
  return num;
}

int32_t nstempty() { return nstmakelen("", 0); }

int32_t nstmake(const char *text) { return nstmakelen(text, (int32_t)strlen(text)); }

int32_t nstesc(const char *piece, int32_t n) {
  const uint8_t *p = (const uint8_t *)piece;
  int32_t count = 0;
  for (int32_t i = 0; i < n; count++) {
    if (p[i] != '&' || i + 1 >= n) i += 1;
    else if (hexval(p[i + 1]) >= 0 && i + 2 < n && hexval(p[i + 2]) >= 0) i += 3;
    else i += 2;
  }
  int32_t num;
  EstPos t = nstbegin(count, &num);
  if (t == ESTNONE) return num;
  uint8_t *d = estat(t);
  for (int32_t i = 0; i < n;) {
    if (p[i] != '&' || i + 1 >= n) {
      *d++ = p[i++];  // a lone & closing the piece stands for itself
    } else if (hexval(p[i + 1]) >= 0 && i + 2 < n && hexval(p[i + 2]) >= 0) {
      *d++ = (uint8_t)(hexval(p[i + 1]) * 16 + hexval(p[i + 2]));
      i += 3;
    } else {
      *d++ = p[i + 1];
      i += 2;
    }
  }
  return num;
}

int32_t nstdup(int32_t s) {
  // a short text copied by the quick steps: nothing moves, so its bytes are
  // where they were. A one-byte prefix is a length below 32, read here
  // without estdec; number 0 may be the one made again, which nstmid knows.
  if (s != 0 && nstused(s)) {
    const uint8_t *p = estat(ent(s));
    if (p[0] >= 0x30 && p[0] < 0x50) {
      int32_t len = p[0] - 0x30, num;
      EstPos t = nstbeginquick(len, &num);
      if (t != ESTNONE) {
        estcopyshort(estat(t), p + 1, len);
        return num;
      }
    }
  }
  return nstmid(s, 0, -1);
}

// The text of a source s of the creation that has just made number num: as
// nsttext, except that number 0 made again stands for the text it held.
static void nstsource(int32_t s, int32_t num, const uint8_t **text, int32_t *len) {
  if (s != 0 || num != 0) {
    nsttext(s, text, len);
    return;
  }
  *text = nullptr;
  *len = 0;
  if (was0 == ESTNONE) return;
  EstPos t;
  *len = estdec(was0, &t);
  *text = estat(t);
}

int32_t nstcat(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  nsttext(a, &ta, &la);
  nsttext(b, &tb, &lb);
  int32_t num;
  EstPos t = nstbegin(la + lb, &num);
  if (t == ESTNONE) return num;
  nstsource(a, num, &ta, &la);  // a compaction may have moved both
  nstsource(b, num, &tb, &lb);
  if (la > 0) memcpy(estat(t), ta, (size_t)la);
  if (lb > 0) memcpy(estat(t) + la, tb, (size_t)lb);
  return num;
}

int32_t nstmid(int32_t s, int32_t start, int32_t count) {
  const uint8_t *ts;
  int32_t len;
  nsttext(s, &ts, &len);
  if (start < 0) start = 0;
  int32_t rest = len - start;
  if (rest < 0) rest = 0;
  if (count < 0 || count > rest) count = rest;
  int32_t num;
  EstPos t = nstbegin(count, &num);
  if (t == ESTNONE) return num;
  nstsource(s, num, &ts, &len);
  if (count > 0) memcpy(estat(t), ts + start, (size_t)count);
  return num;
}

int32_t nstgets(FILE *stream) {
  // the longest text one half can hold; the rest of a longer line stays
  // in the stream for the next read
  int32_t limit = Esize - estprefixlen(Esize);
  int32_t n = 0;
  while (n < limit) {
    int c = getc(stream);
    if (c == EOF) break;
    getsbuf[n++] = (uint8_t)c;
    if (c == '\n') break;
  }
  return nstmakelen(getsbuf, n);
}

int32_t nstlen(int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!nsttext(s, &t, &len)) errshow("nstlen", JUNDEF, EUNDEF);
  return len;
}

const uint8_t *nstptr(int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!nsttext(s, &t, &len)) errshow("nstptr", JUNDEF, EUNDEF);
  return t;
}

bool nstused(int32_t s) { return s >= 0 && s < Nsize && ent(s) != ESTNONE; }

bool nstview(int32_t s, const uint8_t **text, int32_t *len) { return nsttext(s, text, len); }

EstPos nstrecpos(int32_t s) { return nstused(s) ? ent(s) : ESTNONE; }

int16_t nstchr(int32_t s, int32_t i) {
  const uint8_t *t;
  int32_t len;
  if (!nsttext(s, &t, &len)) {
    errshow("nstchr", JUNDEF, EUNDEF);
    return 0;
  }
  return (i < 0 || i >= len) ? 0 : t[i];
}

int32_t nstgcs(int32_t s, char *buf, int32_t size) {
  const uint8_t *t;
  int32_t len;
  if (!nsttext(s, &t, &len)) {
    errshow("nstgcs", JUNDEF, EUNDEF);
    return -1;
  }
  if (size <= 0) return 0;
  int32_t n = len < size - 1 ? len : size - 1;
  memcpy(buf, t, (size_t)n);
  buf[n] = 0;
  return (int32_t)n;
}

int nsteq(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  nsttext(a, &ta, &la);
  nsttext(b, &tb, &lb);
  return la == lb && (la == 0 || memcmp(ta, tb, (size_t)la) == 0);
}

int nsteqc(int32_t a, const char *text) {
  const uint8_t *ta;
  int32_t la;
  nsttext(a, &ta, &la);
  size_t lc = strlen(text);
  return (size_t)la == lc && (la == 0 || memcmp(ta, text, lc) == 0);
}

int nstcmp(int32_t a, int32_t b) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  nsttext(a, &ta, &la);
  nsttext(b, &tb, &lb);
  int32_t n = la < lb ? la : lb;
  for (int32_t i = 0; i < n; i++)
    if (ta[i] != tb[i]) return ta[i] < tb[i] ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

int32_t nstfind(int32_t a, int32_t b, int32_t start) {
  const uint8_t *ta, *tb;
  int32_t la, lb;
  nsttext(a, &ta, &la);
  nsttext(b, &tb, &lb);
  if (start < 0) start = 0;
  for (int32_t rest = la - start; rest >= lb; start++, rest--)
    if (lb == 0 || memcmp(ta + start, tb, (size_t)lb) == 0) return start;
  return -1;
}

// the text of s for writing; an empty entry writes "<<NULL>>" instead
static bool nstwritable(FILE *f, int32_t s, const uint8_t **t, int32_t *len) {
  if (!f) return false;
  if (nsttext(s, t, len)) return true;
  fputs("<<NULL>>", f);
  return false;
}

void nstout(FILE *f, int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!nstwritable(f, s, &t, &len)) return;
  for (int32_t i = 0; i < len; i++) {
    uint8_t c = t[i];
    if (sjislead(c) && i + 1 < len) {
      putc(c, f);
      putc(t[++i], f);
    } else if (c >= 0x20 && c <= 0x7E) {
      putc(c, f);
    } else {
      // also a lead byte closing the text: escaped, so it reads back
      fprintf(f, "&%02X", c);
    }
  }
}

void nstraw(FILE *f, int32_t s) { nstwrite(f, s); }

bool nstwrite(FILE *f, int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!f) return false;
  if (!nsttext(s, &t, &len)) return fputs("<<NULL>>", f) != EOF;
  return fwrite(t, 1, (size_t)len, f) == (size_t)len;
}

void nstdmp(int32_t s) {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "%4d.", s);
  if (!nstused(s)) {
    fputs("<<NULL>>\n", f);
    return;
  }
  EstPos text;
  int32_t len = estdec(ent(s), &text);
  fprintf(f, "(%08lX/%08lX,%ld/%ld)%c", (unsigned long)ent(s), (unsigned long)text,
          (long)estreclen(ent(s)), (long)len, '"');
  nstout(f, s);
  fprintf(f, "%c\n", '"');
}

void nstdmpa() {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n*** NSTDMPA ***\n");
  fprintf(f, "SIZE OF NST POINTER AREA = %5d\n", Nsize);
  fprintf(f, "SIZE OF NST STRING AREA  = %5d\n", (int)Esize);
  fprintf(f, "OFFSET OF S. AREA CHANGE = %5d\n", (int)Csize);
  fprintf(f, "NEXT POINT   = %08lX\n", (unsigned long)nextpt);
  fprintf(f, "CHANGE POINT = %08lX\n", (unsigned long)(uint32_t)changept);
  fprintf(f, "AREA1 HEAD = %08lX  AREA1 TAIL = %08lX\n", 0ul, (unsigned long)(Esize - 1));
  fprintf(f, "AREA2 HEAD = %08lX  AREA2 TAIL = %08lX\n", (unsigned long)Esize,
          (unsigned long)(2 * Esize - 1));
  for (int32_t i = 0; i < Nsize; i++)
    if (nstused(i)) nstdmp(i);
}

void nstfree(int32_t s) {
  if (s < 0 || s >= Nsize) return;
  if (ent(s) != ESTNONE) garbage = true;
  setent(s, ESTNONE);
  Nsttags[s] = 0;
  if (s != 0) bmpset(&freenums, s);
}
