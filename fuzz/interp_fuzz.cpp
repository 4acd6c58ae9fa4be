// interp_fuzz.cpp - the whole interpreter on arbitrary program text: each
// input is the console's input, from start-up with small areas to shutdown.
//
// A run starts up with small areas (so that running out of cells, string
// numbers, text and names is met often), reads the input as console lines
// and ends at its end or at bye. Evaluation is bounded by a budget of steps:
// when it is spent the console interrupt is raised, as a user would press
// the key, and when the next budget is spent too the run is stopped for
// good. The areas are made again for every input because an interrupted
// evaluation leaves its scratch values behind by design.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "devices/pen.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "main/inter.h"
#include "main/table.h"
#include "harness.h"

namespace {

// A budget fills the small cell area several times over (a consing loop
// runs out of cells within 2,500 steps), and is small enough that an input
// which loops for good costs a few milliseconds: start-up is the floor.
enum { STEPS = 5000, INTERRUPTS = 1 };

struct FuzzStop {};  // thrown from a step when the run has had enough

long Steps = 0;
int Interrupts = 0;

void onstep() {
  if (++Steps < STEPS) return;
  Steps = 0;
  if (++Interrupts > INTERRUPTS) throw FuzzStop{};
  Intflag = 1;
}

struct Input {
  const uint8_t *data;
  size_t size;
};

void runone(void *p) {
  const Input *in = static_cast<const Input *>(p);
  FILE *inp = fmemopen(const_cast<uint8_t *>(in->data), in->size, "r");
  if (!inp) return;
  Lftstd = LftStd{{inp, fuzznullnew(), fuzznullnew(), fuzznullnew(), fuzznullnew()}};
  Errstream = fuzzreports();
  Errmid = 0;
  Intflag = 0;
  Evaldepth = 0;
  Bascount = 0;
  Steps = 0;
  Interrupts = 0;
  snprintf(Texted, sizeof Texted, "EDLIN");
  snprintf(Manufn, sizeof Manufn, "TAV.DOC");
  char a0[] = "tav", a1[] = "-C1000", a2[] = "-N400", a3[] = "-E2048", a4[] = "-H300";
  char *argv[] = {a0, a1, a2, a3, a4, nullptr};
  Cmdline cmdline;
  cmdparse(5, argv, &cmdline);
  Intstep = onstep;
  try {
    intermain(cmdline);
  } catch (FuzzStop &) {
    penend();  // the shutdown the stopped console did not reach
    interend();
  }
  cmdfree(&cmdline);
  Intstep = nullptr;
  Intflag = 0;
  // every stream still in the table, the standard ones included; those the
  // program closed are gone from it already
  for (int16_t h = 0; h < LFTMAX; h++) {
    FileSlot *s = lftslot(h);
    if (s->stream) fclose(s->stream);
    s->stream = nullptr;
  }
  Bascount = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;  // fmemopen wants at least one byte
  // the pens draw on the screen in memory only: no window, no picture file
  setenv("TAV_DISPLAY", "none", 1);
  unsetenv("TAV_SCREEN");
  Input in{data, size};
  fuzzscratch();
  fuzzbigstack(runone, &in);
  fuzzhome();
  return 0;
}
