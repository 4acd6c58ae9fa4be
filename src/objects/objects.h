// objects.h - the handlers of locations and of classes, instances and
// the messages sent to them.
#pragma once

#include "../core/value.h"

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
