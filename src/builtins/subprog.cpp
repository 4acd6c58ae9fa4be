// subprog.cpp - source files run as subprograms with parameters, and
// the levels they bind at.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lsprun(Value, Value *) { return basnotyet(102); }

Value lspbegin(Value, Value *) { return basnotyet(104); }

Value lspend(Value, Value *) { return basnotyet(105); }
