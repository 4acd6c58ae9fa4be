// printing.cpp - printing, reading, the trace and the end of the session.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

// the return marker (nil . code): loop and prog stop on it, and the top
// level ends once the line is done, with the code as the exit code
Value lspbye(Value args, Value *temps) {
  Value code = islist(args) ? eval(*lstcarptr(args), temps) : mknum(0);
  int t = valtag(code);
  Estate = (t == NUMBER || t == LOC) ? val16(code) : 0;
  return lstcons(NIL, celdup(code));
}

Value lspterpri(Value, Value *) { return basnotyet(49); }

Value lspprinc(Value, Value *) { return basnotyet(50); }

Value lspprin1(Value, Value *) { return basnotyet(51); }

Value lspprint(Value, Value *) { return basnotyet(52); }

Value lspread(Value, Value *) { return basnotyet(70); }

Value lsptrace(Value, Value *) { return basnotyet(78); }

Value lspuntrace(Value, Value *) { return basnotyet(79); }
