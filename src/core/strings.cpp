// strings.cpp - the string area itself: the number table and its rover, the
// counted records, placing a record, compaction into the other half, release.
#include "core/strings.h"

#include <cstring>

#include "core/area.h"
#include "core/bitmap.h"
#include "core/report.h"
#include "core/strpriv.h"

// Texts are appended to the current half as counted records; releasing only
// empties a number's entry; when the append point passes the change point,
// live records are copied, in number order, to the start of the other half,
// which becomes current.

using namespace strpriv;

int32_t Nsize;      // N, string numbers
int32_t *Nsttags;   // a word for other modules per number, cleared with its text

namespace strpriv {

int32_t Esize;
int32_t Csize;
uint32_t *Ptab;
uint8_t *Halves;
int64_t Changept;
EstPos Was0 = ESTNONE;
uint8_t *Getsbuf;

}  // namespace strpriv

namespace {

// NEXT POINT, kept to this file (nstdmpa reads it through nstnext): seeing
// that no other file can change it, the compiler keeps it in a register
// across the stores of a creation
EstPos nextpt;
EstPos curbase;     // first byte of the current half
int32_t rover;      // the number handed out last
// a record has become garbage since the last compaction: without one, a
// compaction would copy every live text to gain nothing
bool garbage;
// NEXT POINT right after the last compaction: the bytes in use it copied
EstPos compacted;
uint32_t compactions;  // how many have run
Bitmap freenums;    // bit n: entry n (1..N-1) is empty
bool tagged;        // a word has been kept since the tags were last cleared

void nstnospace() {
  errshow("nstnew", "新しい文字列の為の空が無い", "no space for new string");
}

// the compaction a creation asks for, run only when it can gain room
void estgain() {
  if (garbage) estchg();
}

}  // namespace

namespace strpriv {

EstPos nstbeginquick(int32_t len, int32_t *num) {
  if (len < 0 || len >= 32) return ESTNONE;
  int32_t n = bmpnext(&freenums, rover + 1);
  if (n < 1) return ESTNONE;
  if ((int64_t)nextpt >= Changept && (nextpt - compacted) * 2 >= compacted - curbase)
    return ESTNONE;  // nstnew would compact
  if ((int64_t)nextpt + 1 + len > (int64_t)curbase + Esize) return ESTNONE;
  Was0 = ESTNONE;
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

EstPos nstbegingeneral(int32_t len, int32_t *num) {
  Was0 = ESTNONE;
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
  if (n == 0) Was0 = ent(0);
  setent(n, nextpt);
  Nsttags[n] = 0;
  if (n != 0) bmpclr(&freenums, n);
  EstPos text = estenc(nextpt, len);
  nextpt = text + (EstPos)len;
  *num = n;
  return text;
}

}  // namespace strpriv

uint8_t *estat(EstPos p) { return byteat(p); }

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

int32_t estdec(EstPos rec, EstPos *text) { return recdec(rec, text); }

int32_t estreclen(EstPos rec) {
  EstPos text;
  int32_t len = estdec(rec, &text);
  return (int32_t)(text - rec) + len;
}

int nstini(int32_t n, int32_t e, int32_t c) {
  if (n < 1 || n > NSTMAXNUMS || e < 1 || e > ESTMAXBYTES) return -1;
  Ptab = (uint32_t *)areabig(n, sizeof(uint32_t));
  Nsttags = (int32_t *)areabig(n, sizeof(int32_t));
  Halves = (uint8_t *)areabig(2 * (int64_t)e, 1);
  Getsbuf = (uint8_t *)areabig(e, 1);
  if (!Ptab || !Nsttags || !Halves || !Getsbuf || !bmpinit(&freenums, n, true)) {
    nstend();
    return -1;
  }
  bmpclr(&freenums, 0);  // number 0 is never handed out
  Nsize = n;
  Esize = e;
  Csize = c;
  nextpt = 0;
  curbase = 0;
  Changept = Csize;
  rover = 0;
  garbage = false;
  tagged = false;
  compacted = 0;
  return 0;
}

void nstend() {
  areadrop(Halves);
  areadrop(Ptab);
  areadrop(Nsttags);
  areadrop(Getsbuf);
  Getsbuf = nullptr;
  bmpend(&freenums);
  Nsttags = nullptr;
  Halves = nullptr;
  Ptab = nullptr;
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
  Changept = (int64_t)target + Csize;
  nextpt = d;
  compacted = d;
}

uint32_t estcompactions() { return compactions; }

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
  if ((int64_t)nextpt >= Changept && (nextpt - compacted) * 2 >= compacted - curbase) estgain();
  return i;
}

void nstfree(int32_t s) {
  if (s < 0 || s >= Nsize) return;
  if (ent(s) != ESTNONE) garbage = true;
  setent(s, ESTNONE);
  Nsttags[s] = 0;
  if (s != 0) bmpset(&freenums, s);
}
