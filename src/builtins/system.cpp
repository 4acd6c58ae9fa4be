// system.cpp - the environment: time, the shell and the editor, the
// interpreter's state and settings.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "builtins.h"

Value lspconvert(Value, Value *) { return basnotyet(89); }

Value lsptime(Value, Value *) { return basnotyet(90); }

Value lsptimef(Value, Value *) { return basnotyet(91); }

Value lsptimev(Value, Value *) { return basnotyet(92); }

Value lspshell(Value, Value *) { return basnotyet(93); }

Value lsped(Value, Value *) { return basnotyet(94); }

Value lspstate(Value, Value *) { return basnotyet(95); }

Value lspchesta(Value, Value *) { return basnotyet(96); }

Value lspprim(Value, Value *) { return basnotyet(101); }

Value lspexample(Value, Value *) { return basnotyet(106); }
