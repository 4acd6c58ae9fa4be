// lists.cpp - lists and predicates: building, taking apart and testing values.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspcar(Value, Value *) { return basnotyet(3); }

Value lspcdr(Value, Value *) { return basnotyet(4); }

Value lspcons(Value, Value *) { return basnotyet(5); }

Value lsplist(Value, Value *) { return basnotyet(7); }

Value lsplength(Value, Value *) { return basnotyet(8); }

Value lspnth(Value, Value *) { return basnotyet(9); }

Value lspmapcar(Value, Value *) { return basnotyet(10); }

Value lspassoc(Value, Value *) { return basnotyet(53); }

Value lspreverse(Value, Value *) { return basnotyet(54); }

Value lspnot(Value, Value *) { return basnotyet(57); }

Value lspnumberp(Value, Value *) { return basnotyet(59); }

Value lspzerop(Value, Value *) { return basnotyet(60); }

Value lsplocationp(Value, Value *) { return basnotyet(61); }

Value lspsymbolp(Value, Value *) { return basnotyet(62); }

Value lspstringp(Value, Value *) { return basnotyet(63); }

Value lsplistp(Value, Value *) { return basnotyet(64); }

Value lspatom(Value, Value *) { return basnotyet(65); }

Value lsptypeof(Value, Value *) { return basnotyet(66); }

Value lspeql(Value, Value *) { return basnotyet(67); }

Value lspequal(Value, Value *) { return basnotyet(68); }
