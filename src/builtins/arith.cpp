// arith.cpp - numbers: integer and real arithmetic through reals, with
// whole results below 1.3e8 as NUMBER and every other result as its text.
#include <cmath>

#include "../core/cells.h"
#include "builtins.h"

Value lsppi(Value, Value *) { return celfromreal(M_PI); }
Value lspe(Value, Value *) { return celfromreal(M_E); }
