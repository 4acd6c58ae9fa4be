// classes.cpp - classes with slots and super-classes, instances, methods
// named by selector and classes, and the dispatch of messages.
#include "../builtins/builtins.h"
#include "../core/cells.h"
#include "../core/report.h"
#include "../lisp/eval.h"

Value lspdefmethod(Value, Value *) { return basnotyet(140); }

Value lspdefclass(Value, Value *) { return basnotyet(141); }

Value lspgetclass(Value, Value *) { return basnotyet(142); }

Value lspcutclass(Value, Value *) { return basnotyet(143); }

Value lspmakeinstance(Value, Value *) { return basnotyet(144); }

Value lspslotvalue(Value, Value *) { return basnotyet(145); }

Value lspsend(Value, Value *) { return basnotyet(146); }

Value evalmsg(Value, Value, Value, Value *) {
  errshow("evalmsg", "未実装", "not implemented");
  return UNKNOWN;
}
