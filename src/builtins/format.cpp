// format.cpp - numbers and texts formatted with commas and padding.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspfmtcomma(Value, Value *) { return basnotyet(98); }

Value lspfmtlefsp(Value, Value *) { return basnotyet(99); }

Value lspfmtrigsp(Value, Value *) { return basnotyet(100); }
