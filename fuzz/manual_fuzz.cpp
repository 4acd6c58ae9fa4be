// manual_fuzz.cpp - the manual viewer on an arbitrary manual file and
// arbitrary answers at its pauses, by exact topic and by search.
//
// Input: a choice byte (bit 0 search, bit 1 a topic mark of its own, bit 2
// a page mark of its own), the two marks, the topic's length (up to 40,
// longer than a topic may be) and its bytes, the manual's length in two
// bytes (low first) and its bytes, then the console's answers. After each
// run every pair and string number is free again and the manual is closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "core/cells.h"
#include "core/files.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "host/console.h"
#include "lisp/eval.h"
#include "main/inter.h"
#include "main/table.h"
#include "harness.h"

namespace {

void require(bool ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "manual fuzz: %s\n", what);
  abort();
}

struct Reader {
  const uint8_t *p;
  size_t left;
  uint8_t byte() {
    if (!left) return 0;
    left--;
    return *p++;
  }
  size_t take(size_t n) { return n < left ? n : left; }
};

bool started;

void areas() {
  if (started) return;
  started = true;
  Errstream = fuzzreports();
  require(nstini(400, 4096, 4096 - 512) == 0 && celini(1000) == 0 && hshini(300) == 0, "no areas");
  hshkeys();
  basall();
}

Value text(const uint8_t *bytes, size_t n) { return mkval(STRING, nstmakelen(bytes, (int32_t)n)); }

void runone(const uint8_t *data, size_t size) {
  Reader r{data, size};
  uint8_t choice = r.byte();
  uint8_t marks[2] = {r.byte(), r.byte()};
  size_t tn = r.take(r.byte() % 41);
  const uint8_t *topic = r.p;
  r.p += tn;
  r.left -= tn;
  size_t mlen = r.byte();
  mlen |= (size_t)r.byte() << 8;
  mlen = r.take(mlen);
  FILE *m = fopen("MANUAL.DOC", "wb");
  require(m && fwrite(r.p, 1, mlen, m) == mlen && fclose(m) == 0, "no manual file");
  r.p += mlen;
  r.left -= mlen;
  // the answers (none: the input has ended at the first pause)
  FILE *answers = r.left ? fmemopen(const_cast<uint8_t *>(r.p), r.left, "r") : fuzznullnew();
  require(answers != nullptr, "no answers");
  FILE *out = fuzznullnew();
  Lftstd = LftStd{{answers, out, fuzznullnew(), fuzznullnew(), fuzznullnew()}};
  lftini();
  snprintf(Manufn, sizeof Manufn, "manual.doc");  // found ignoring case
  int16_t pairs = celfrees(), nums = nstfrees();
  // (man topic search topicmark pagemark): each argument evaluates to itself
  Value args = lstcons(text(marks + 1, (choice & 4) ? 1 : 0), NIL);
  args = lstcons(text(marks, (choice & 2) ? 1 : 0), args);
  args = lstcons((choice & 1) ? TRUE : NIL, args);
  args = lstcons(text(topic, tn), args);
  Value temps = NIL;
  Value v = lspman(args, &temps);
  celfree(&v);
  celfree(&temps);
  celfree(&args);
  require(celfrees() == pairs && nstfrees() == nums, "the viewer kept pairs or strings");
  // the manual was closed: a viewer that kept its DOS record open would
  // use up the table within a few dozen runs, and the name would not open
  FILE *again = condosopen(Manufn);
  require(again != nullptr, "the manual was left open");
  fclose(again);
  for (int16_t h = 0; h < 5; h++) fclose(lftslot(h)->stream);
  lftini();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  areas();
  fuzzscratch();
  runone(data, size);
  fuzzhome();
  return 0;
}
