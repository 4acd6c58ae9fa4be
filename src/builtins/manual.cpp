// manual.cpp - the manual viewer: topics and pages of a plain-text file.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspman(Value, Value *) { return basnotyet(97); }
