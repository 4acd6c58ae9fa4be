// locations.cpp - locations: handles on single words of the cell area, made
// from bindings, definitions and list elements, read and written through.
#include "../builtins/builtins.h"
#include "../core/cells.h"
#include "../lisp/eval.h"

Value lspref(Value, Value *) { return basnotyet(133); }

Value lsplocdef(Value, Value *) { return basnotyet(134); }

Value lsplocval(Value, Value *) { return basnotyet(135); }

Value lsplocset(Value, Value *) { return basnotyet(136); }

Value lsplocar(Value, Value *) { return basnotyet(137); }

Value lsplocdr(Value, Value *) { return basnotyet(138); }

Value lsplocnth(Value, Value *) { return basnotyet(139); }
