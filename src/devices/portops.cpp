// portops.cpp - the port builtins (placeholder until the serial layer is built).
#include "../builtins/builtins.h"
#include "ports.h"

Value lspportin(Value, Value *) { return basnotyet(171); }
Value lspportout(Value, Value *) { return basnotyet(172); }
Value lspportopen(Value, Value *) { return basnotyet(173); }
Value lspportclose(Value, Value *) { return basnotyet(174); }

void prtclose() {}
