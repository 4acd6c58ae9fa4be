// arith.cpp - numbers: integer and real arithmetic through reals, with
// whole results below 1.3e8 as NUMBER and every other result as its text.
#include <cmath>

#include "../core/cells.h"
#include "builtins.h"

Value lsppi(Value, Value *) { return celfromreal(M_PI); }
Value lspe(Value, Value *) { return celfromreal(M_E); }

Value lspplus(Value, Value *) { return basnotyet(11); }

Value lspminus(Value, Value *) { return basnotyet(12); }

Value lsptimes(Value, Value *) { return basnotyet(13); }

Value lspdivide(Value, Value *) { return basnotyet(14); }

Value lspmod(Value, Value *) { return basnotyet(15); }

Value lspfloor(Value, Value *) { return basnotyet(16); }

Value lspround(Value, Value *) { return basnotyet(17); }

Value lsprand(Value, Value *) { return basnotyet(18); }

Value lspsin(Value, Value *) { return basnotyet(21); }

Value lspcos(Value, Value *) { return basnotyet(22); }

Value lspexp(Value, Value *) { return basnotyet(23); }

Value lsplog(Value, Value *) { return basnotyet(24); }

Value lspexpt(Value, Value *) { return basnotyet(25); }

Value lspinc(Value, Value *) { return basnotyet(26); }

Value lspdec(Value, Value *) { return basnotyet(27); }

Value lsplt(Value, Value *) { return basnotyet(28); }

Value lsple(Value, Value *) { return basnotyet(29); }

Value lspeq(Value, Value *) { return basnotyet(30); }

Value lspge(Value, Value *) { return basnotyet(31); }

Value lspgt(Value, Value *) { return basnotyet(32); }

Value lspne(Value, Value *) { return basnotyet(33); }

Value lspstrne(Value, Value *) { return basnotyet(34); }

Value lspstrlt(Value, Value *) { return basnotyet(35); }

Value lspstrle(Value, Value *) { return basnotyet(36); }

Value lspstreq(Value, Value *) { return basnotyet(37); }

Value lspstrge(Value, Value *) { return basnotyet(38); }

Value lspstrgt(Value, Value *) { return basnotyet(39); }
