// records_fuzz.cpp - counted-text record files of arbitrary bytes: every
// position of the file is read as an entry, then a record is appended and
// one rewritten in place and both are read back.
//
// A record read must hold exactly the file's bytes after its prefix (zero
// bytes past the end of the file); a record written must read back the same;
// after everything is released the string numbers are all free again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/records.h"
#include "core/report.h"
#include "core/strings.h"
#include "harness.h"

namespace {

FILE *File = nullptr;

[[noreturn]] void fault(const char *what, long pos) {
  fprintf(stderr, "records: %s at position %ld\n", what, pos);
  abort();
}

// the length a prefix at pos gives and where its text starts, read the
// long way: -1 when the bytes hold no complete prefix
int64_t prefixat(const uint8_t *data, size_t size, size_t pos, size_t *text) {
  uint64_t len = 0;
  int shift = 0;
  for (size_t i = pos; i < size; i++) {
    if (shift > 30) return -1;
    uint8_t c = data[i];
    if (c >= 0x50) {
      len += (uint64_t)(c - 0x50) << shift;
      shift += 5;
      continue;
    }
    if (c < 0x30) return -1;
    len += (uint64_t)(c - 0x30) << shift;
    *text = i + 1;
    return len > 0x7FFFFFFF ? -1 : (int64_t)len;
  }
  return -1;
}

void readentry(const uint8_t *data, size_t size, size_t pos) {
  size_t text = 0;
  int64_t want = prefixat(data, size, pos, &text);
  int32_t len = estlenef(File, (int32_t)pos);
  if (len != want) fault("estlenef disagrees with the prefix", (long)pos);
  int32_t s = nstempty();
  int32_t r = nstfef(s, File, (int32_t)pos);
  if (r == s) {
    if (len < 0 || nstlen(s) != len) fault("a record read with the wrong length", (long)pos);
    const uint8_t *t = nstptr(s);
    for (int32_t i = 0; i < len; i++) {
      size_t at = text + (size_t)i;
      if (t[i] != (at < size ? data[at] : 0)) fault("a record read with the wrong bytes", (long)pos);
    }
  } else if (r != -1) {
    fault("nstfef named another number", (long)pos);
  }
  nstfree(s);
}

// writes t at pos (-1: appended) and reads it back from where it went
void roundtrip(int32_t t, int32_t pos) {
  clearerr(File);
  int32_t at = nsttef(t, File, pos);
  if (at < 0 || fflush(File) != 0) return;
  int32_t s = nstempty();
  if (nstfef(s, File, at) == s && !nsteq(s, t)) fault("a record written reads back changed", at);
  nstfree(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Errstream = fuzzreports();
  File = tmpfile();
  if (!File || nstini(200, 4096, 4096 - 512)) {
    fprintf(stderr, "fuzz: no file or no string area\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (ftruncate(fileno(File), 0) != 0) abort();
  rewind(File);
  if (size && fwrite(data, 1, size, File) != size) abort();
  fflush(File);
  int32_t nums = nstfrees();
  size_t last = size < 300 ? size + 2 : 300;
  for (size_t pos = 0; pos <= last; pos++) readentry(data, size, pos);
  if (estlenef(File, -5) != -1) fault("a negative position was read", -5);
  int32_t t = nstmakelen(data, (int32_t)(size < 600 ? size : 600));
  roundtrip(t, -1);
  roundtrip(t, 0);
  nstfree(t);
  if (nstfrees() != nums) fault("string numbers kept", (long)(nums - nstfrees()));
  return 0;
}
