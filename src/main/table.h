// table.h - the registration list of the builtins: registering every
// handler at its function number.
#pragma once

#include "core/value.h"

enum { BASNAMES = 175 };

// registers every builtin at its function number, in list order
void basall();

// release: the interpreter's version text, the program's own builtin
Value lsprelease(Value args, Value *temps);
