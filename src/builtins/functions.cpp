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
