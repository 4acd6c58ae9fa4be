// control.cpp - variables and control forms: assignment, conditionals, bindings, loops.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspset(Value, Value *) { return basnotyet(40); }

Value lspsetq(Value, Value *) { return basnotyet(41); }

Value lspsetf(Value, Value *) { return basnotyet(42); }

Value lspincf(Value, Value *) { return basnotyet(43); }

Value lspif(Value, Value *) { return basnotyet(6); }

Value lspcond(Value, Value *) { return basnotyet(69); }

Value lspand(Value, Value *) { return basnotyet(56); }

Value lspor(Value, Value *) { return basnotyet(55); }

Value lsplet(Value, Value *) { return basnotyet(72); }

Value lspprog(Value, Value *) { return basnotyet(76); }

Value lspwhile(Value, Value *) { return basnotyet(73); }

Value lsploop(Value, Value *) { return basnotyet(75); }

Value lspdo(Value, Value *) { return basnotyet(74); }

Value lspreturn(Value, Value *) { return basnotyet(77); }
