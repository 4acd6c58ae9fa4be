// functions.cpp - the builtins that reach the evaluator directly, define
// functions and macros, load source files, and build arrays.
#include "../core/cells.h"
#include "../core/report.h"
#include "builtins.h"

Value lspquote(Value args, Value *) {
  if (!islist(args)) {
    errshow("lspquote", "引数が正しくない", "wrong parameter");
    return UNKNOWN;
  }
  return celdup(*lstcarptr(args));
}

Value lspeval(Value, Value *) { return basnotyet(1); }

Value lspfuncall(Value, Value *) { return basnotyet(71); }

Value lspdefun(Value, Value *) { return basnotyet(46); }

Value lspdefmacro(Value, Value *) { return basnotyet(47); }

Value lspload(Value, Value *) { return basnotyet(48); }

Value lspmakearray(Value, Value *) { return basnotyet(44); }

Value lsparef(Value, Value *) { return basnotyet(45); }
