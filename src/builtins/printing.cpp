// printing.cpp - printing, reading, the trace and the end of the session.
#include <cstdio>

#include "core/cells.h"
#include "core/files.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "builtins/builtins.h"

namespace {

enum { READ = 1, WRITE = 2 };

// The stream of a slot argument: a NUMBER names the slot, anything else
// (an absent argument too) the default one. A slot not open for the access
// is reported by lftget, which hands back the screen.
FILE *slotstream(Value expr, Value *temps, int16_t dflt, int16_t access) {
  Value v = expr == NIL ? NIL : eval(expr, temps);
  return lftget(valtag(v) == NUMBER ? val16(v) : dflt, access);
}

// texts as their bytes, everything else in its printed form
void rawprint(FILE *f, Value x) {
  if (isname(x)) (void)nstwrite(f, valstr(x));
  else celprt(f, x);
}

// prin1 and print: the value, then for print the newline on the same stream
Value rawout(Value args, Value *temps, bool newline) {
  if (!islist(args)) {
    if (newline) fputc('\n', lftget(OUT, WRITE));
    return NIL;
  }
  Value x = eval(*lstcarptr(args), temps);
  FILE *f = slotstream(basarg(args, 1), temps, OUT, WRITE);
  rawprint(f, x);
  if (newline) fputc('\n', f);
  return x;
}

// the current input, put back however the read ends (the console
// interrupt unwinds through a read that waits for a line)
struct Reading {
  FILE *saved;
  ~Reading() { curin = saved; }
};

}  // namespace

// the return marker (nil . code): loop and prog stop on it, and the top
// level ends once the line is done, with the code as the exit code
Value lspbye(Value args, Value *temps) {
  Value code = islist(args) ? eval(*lstcarptr(args), temps) : mknum(0);
  int t = valtag(code);
  Estate = (t == NUMBER || t == LOC) ? val16(code) : 0;
  return lstcons(NIL, celdup(code));
}

Value lspterpri(Value args, Value *temps) {
  fputc('\n', slotstream(basarg(args, 0), temps, OUT, WRITE));
  return NIL;
}

Value lspprinc(Value args, Value *temps) {
  if (!islist(args)) return NIL;
  Value x = eval(*lstcarptr(args), temps);
  celprt(slotstream(basarg(args, 1), temps, OUT, WRITE), x);
  return x;
}

Value lspprin1(Value args, Value *temps) { return rawout(args, temps, false); }

Value lspprint(Value args, Value *temps) { return rawout(args, temps, true); }

// One expression from the slot's stream, which stands in for the current
// input meanwhile; the rest of its line is dropped. A line that holds no
// expression reads as nil.
Value lspread(Value args, Value *temps) {
  FILE *in = slotstream(basarg(args, 0), temps, INP, READ);
  char line[DECLINE];
  Reading reading{curin};
  curin = in;
  decread(line);
  char *pos = line;
  int16_t depth = 0;
  Value v = dec(&pos, &depth);
  return v == EOL ? NIL : v;
}

Value lsptrace(Value args, Value *temps) {
  Value level = islist(args) ? eval(*lstcarptr(args), temps) : NIL;
  if (valtag(level) != NUMBER) {
    Lsptrc = 1;
    return TRUE;
  }
  Lsptrc = val16(level);
  return level;
}

Value lspuntrace(Value, Value *) {
  Lsptrc = 0;
  return TRUE;
}
