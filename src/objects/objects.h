// objects.h - the handlers of locations and of classes, instances and
// the messages sent to them.
#pragma once

#include "core/value.h"

extern Value Syminit;  // the symbol init, sent to every new instance

// makes the symbol init and installs the message dispatch as eval's hook
void objini();
// the LOC of a word of the cell area; UNKNOWN for a pointer outside it (the
// scratch word a location error hands out)
Value wordloc(const Value *w);
// a message: the method of cls (a class name), else of the class of the
// instance the first argument designates
Value evalmsg(Value selector, Value cls, Value args, Value *temps);

// locations
Value lspref(Value args, Value *temps);
Value lsplocdef(Value args, Value *temps);
Value lsplocval(Value args, Value *temps);
Value lsplocset(Value args, Value *temps);
Value lsplocar(Value args, Value *temps);
Value lsplocdr(Value args, Value *temps);
Value lsplocnth(Value args, Value *temps);

// classes
Value lspdefmethod(Value args, Value *temps);
Value lspdefclass(Value args, Value *temps);
Value lspgetclass(Value args, Value *temps);
Value lspcutclass(Value args, Value *temps);
Value lspmakeinstance(Value args, Value *temps);
Value lspslotvalue(Value args, Value *temps);
Value lspsend(Value args, Value *temps);
