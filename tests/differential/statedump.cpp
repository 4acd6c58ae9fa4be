// statedump.cpp - the dump of everything a program can observe by number,
// linked only into the test build tav_dump: every non-zero cell word, the
// rover and free count, every live string with its bytes and the string
// rover, every hash slot, the open handles and the settings. The dumps go
// to the file that TAV_DUMP names, one after another, at each state call
// and at the end. Reading the state never changes it: nothing here
// allocates in an area, compacts or moves a rover.
#include <cstdio>
#include <cstdlib>

#include "core/cells.h"
#include "core/files.h"
#include "core/probe.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "lisp/eval.h"
#include "main/inter.h"
#include "objects/objects.h"

namespace {

FILE *out;
long count;

void dumpcells(FILE *f) {
  fprintf(f, "cel words=%d rover=%d free=%d scratch=%08X\n", (int)celwords(), (int)celrover(),
          (int)celfrees(), (unsigned)celscratchword());
  for (int32_t l = 0; l < celwords(); l++)
    if (*celword(l)) fprintf(f, "%d %08X\n", (int)l, (unsigned)*celword(l));
}

// the free bytes as estfrees would give them, without its compaction
void dumpstrings(FILE *f) {
  int64_t live = 0;
  for (int32_t s = 0; s < nstsize(); s++)
    if (nstused(s)) live += estreclen(nstrecpos(s));
  fprintf(f, "nst numbers=%d rover=%d free=%d est=%d estfree=%lld\n", (int)nstsize(),
          (int)nstrover(), (int)nstfrees(), (int)estsize(), (long long)(estsize() - live));
  for (int32_t s = 0; s < nstsize(); s++) {
    if (!nstused(s)) continue;
    const uint8_t *p = nstptr(s);
    int32_t n = nstlen(s);
    fprintf(f, "%d %d ", (int)s, (int)n);
    for (int32_t i = 0; i < n; i++) fprintf(f, "%02X", p[i]);
    fputc('\n', f);
  }
}

void dumpnames(FILE *f) {
  fprintf(f, "hsh slots=%d free=%d\n", (int)hshsize(), (int)hshfrees());
  for (int32_t i = 0; i <= hshsize(); i++) {
    HashSlot *h = hshslot(i);
    if (h->name || h->deflist) fprintf(f, "%d %d %08X\n", (int)i, (int)h->name, (unsigned)h->deflist);
  }
}

void dumprest(FILE *f) {
  fputs("lft", f);
  for (int16_t h = 0; h < LFTMAX; h++)
    if (lftslot(h)->stream) fprintf(f, " %d:%d", (int)h, (int)lftslot(h)->access);
  fprintf(f, "\nset Lsplev=%d Lsptrc=%d Errmid=%d Estate=%d Evaldepth=%d Syminit=%08X\n", (int)Lsplev,
          (int)Lsptrc, (int)Errmid, (int)Estate, (int)Evaldepth, (unsigned)Syminit);
  fprintf(f, "set Texted=%s\nset Manufn=%s\n", Texted, Manufn);
}

void dump(const char *why) {
  if (!out) return;
  fprintf(out, "=== %ld %s\n", ++count, why);
  dumpcells(out);
  dumpstrings(out);
  dumpnames(out);
  dumprest(out);
  fflush(out);  // a run that is killed keeps every dump written so far
}

// installed before main runs, so the first state call is already seen
struct Install {
  Install() {
    const char *path = getenv("TAV_DUMP");
    if (!path || !*path) return;
    out = fopen(path, "w");
    if (!out) {
      fprintf(stderr, "tav_dump: cannot write %s\n", path);
      exit(1);
    }
    Probehook = dump;
  }
} install;

}  // namespace
