// reader_fuzz.cpp - the reader on arbitrary bytes: first as separate lines
// (a list left open is closed by the end of input), then as a source file
// read line by line with continuations, as the top level reads it.
//
// Every value read is printed in its three forms and released; afterwards
// the free pairs and string numbers must be back where they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "harness.h"

namespace {

// one value read: shown every way the printer can, then released
void consume(Value v) {
  FILE *out = fuzznull();
  celprt(out, v);
  celppr(out, v, 0);
  char small[8], big[4096];  // the printed form cut to fit either
  celstr(v, small, sizeof small);
  celstr(v, big, sizeof big);
  celfree(&v);
}

// every expression of the line, as the top level takes them
void readline(char *buf) {
  char *pos = buf;
  while (*pos) {
    int16_t depth = 0;
    Value v = dec(&pos, &depth);
    decrebase(&pos, buf);
    if (depth != 0) {
      fprintf(stderr, "reader left depth %d\n", depth);
      abort();
    }
    consume(v);
  }
}

void aslines(const uint8_t *data, size_t size) {
  curin = fuzznull();  // a continuation finds the input ended
  curout = nullptr;
  size_t at = 0;
  while (at < size) {
    char buf[DECLINE];
    size_t n = 0;
    while (at < size && data[at] != '\n' && n < DECLINE - 1) buf[n++] = (char)data[at++];
    if (at < size && data[at] == '\n') at++;
    buf[n] = 0;
    Estate = -1;
    readline(buf);
  }
}

void asfile(const uint8_t *data, size_t size) {
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!f) return;
  curin = f;
  curout = fuzznull();  // lines of a file are echoed to the log stream
  Estate = -1;
  while (Estate == -1) {
    char buf[DECLINE];
    decread(buf);
    readline(buf);
  }
  fclose(f);
  curin = nullptr;
  curout = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Errstream = fuzzreports();
  Lftstd = LftStd{{nullptr, fuzznull(), fuzznull(), nullptr, nullptr}};
  lftini();
  if (nstini(500, 4096, 4096 - 512) || celini(2000)) {
    fprintf(stderr, "fuzz: no areas\n");
    abort();
  }
  *celword(0) = NIL;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int16_t pairs = celfrees(), nums = nstfrees();
  aslines(data, size);
  if (size > 0) asfile(data, size);
  if (celfrees() != pairs || nstfrees() != nums) {
    fprintf(stderr, "values read and released kept %d pairs and %d string numbers\n",
            pairs - celfrees(), nums - nstfrees());
    abort();
  }
  return 0;
}
