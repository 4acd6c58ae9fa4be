// props.cpp - properties and definitions: the entries of a name's definition
// list read, changed and shown.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspunkp(Value, Value *) { return basnotyet(81); }

Value lsppp(Value, Value *) { return basnotyet(82); }

Value lspput(Value, Value *) { return basnotyet(83); }

Value lspget(Value, Value *) { return basnotyet(84); }

Value lspcut(Value, Value *) { return basnotyet(85); }

Value lspgetdef(Value, Value *) { return basnotyet(86); }

Value lspcutdef(Value, Value *) { return basnotyet(87); }

Value lspvalue(Value, Value *) { return basnotyet(88); }
