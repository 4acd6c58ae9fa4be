// builtins.h - the registration list of the 175 builtins and the handlers
// built so far; every other name reports that it is not implemented yet.
#pragma once

#include "../core/value.h"

enum { BASNAMES = 175 };

// registers every builtin at its function number, in list order
void basall();
// the name registered at a function number (0 to BASNAMES - 1)
const char *basname(int n);

// handlers, by the Part of the language they belong to
Value lsprelease(Value args, Value *temps);
Value lspquote(Value args, Value *temps);
Value lsppi(Value args, Value *temps);
Value lspe(Value args, Value *temps);
Value lspbye(Value args, Value *temps);
