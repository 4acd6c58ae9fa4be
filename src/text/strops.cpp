// strops.cpp - the string builtins: lengths, joins, searches, parts,
// character codes and texts read as expressions.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "../builtins/builtins.h"

Value lspstrlen(Value, Value *) { return basnotyet(107); }

Value lspstrcat(Value, Value *) { return basnotyet(108); }

Value lspstrstr(Value, Value *) { return basnotyet(109); }

Value lspstrmid(Value, Value *) { return basnotyet(110); }

Value lspstrtoc(Value, Value *) { return basnotyet(111); }

Value lspstrfrc(Value, Value *) { return basnotyet(112); }

Value lspstrtoe(Value, Value *) { return basnotyet(113); }

Value lspstrfre(Value, Value *) { return basnotyet(114); }
