// records.cpp - counted-text records in files: written over the end mark
// (which follows them again) or in place, and read back by position.
#include "core/records.h"

#include "core/report.h"

int32_t esttef(EstPos rec, FILE *f, int32_t pos) {
  int32_t result;
  bool append = pos == -1;
  if (append) {
    if (fseek(f, -1L, SEEK_END) != 0) {
      errshow("esttef", "終点にシークができない", "can't seek to end");
      return -1;
    }
    result = (int32_t)ftell(f);
  } else {
    if (fseek(f, (long)pos, SEEK_SET) != 0) {
      errshow("esttef", "シークができない", "can't seek");
      return -1;
    }
    result = pos;
  }
  fwrite(estat(rec), 1, (size_t)estreclen(rec), f);
  fputc(0x0D, f);
  fputc(0x0A, f);
  if (append) fputc(0x1A, f);
  return result;
}

int32_t estlenef(FILE *f, int32_t pos) {
  if (pos < 0 || fseek(f, (long)pos, SEEK_SET) != 0) {
    errshow("estlenef", "シークできない", "can't seek");
    return -1;
  }
  // 64 bits: digits beyond 31 bits must not wrap into a small length
  uint64_t len = 0;
  int shift = 0;
  for (;;) {
    int c = getc(f);
    // a prefix longer than any 32-bit length cannot be a record's
    if (c == EOF || shift > 30) {
      errshow("estlenef", "長さが読めない", "can't read length");
      return -1;
    }
    if (c >= 0x50) {
      len += (uint64_t)(c - 0x50) << shift;
      shift += 5;
      continue;
    }
    if (c < 0x30) {
      errshow("estlenef", "長さが読めない", "can't read length");
      return -1;
    }
    len += (uint64_t)(c - 0x30) << shift;
    return len > 0x7FFFFFFFu ? -1 : (int32_t)len;
  }
}

namespace {

void estwrong() { errshow("estfef", "長さがおかしい", "wrong length"); }

}  // namespace

EstPos estfef(EstPos dest, FILE *f, int32_t pos) {
  int32_t len = estlenef(f, pos);
  if (len < 0) {
    estwrong();
    return ESTNONE;
  }
  EstPos text = estenc(dest, len);
  uint8_t *d = estat(text);
  for (int32_t i = 0; i < len; i++) {
    int c = getc(f);
    d[i] = c == EOF ? 0 : (uint8_t)c;
  }
  return text + (EstPos)len;
}

int32_t nsttef(int32_t s, FILE *f, int32_t pos) {
  if (!nstused(s)) {
    nstptr(s);  // reports the undefined number
    return -1;
  }
  return esttef(nstrecpos(s), f, pos);
}

int32_t nstfef(int32_t s, FILE *f, int32_t pos) {
  if (s < 0 || s >= nstsize()) return -1;  // no entry to name the record
  int32_t len = estlenef(f, pos);
  if (len < 0) {
    estwrong();
    return -1;
  }
  // the record must stay inside the current half: compact, or fail
  if (!nstroom((int64_t)estprefixlen(len) + len)) {
    errshow("nstnew", "新しい文字列の為の空が無い", "no space for new string");
    return -1;
  }
  EstPos start = nstnext();
  EstPos next = estfef(start, f, pos);
  if (next == ESTNONE) return -1;
  nstsetentry(s, start, next);
  return s;
}
