// timerops.cpp - delay and beep (placeholder until the speaker is built).
#include "../builtins/builtins.h"

Value lspdelay(Value, Value *) { return basnotyet(147); }
Value lspbeep(Value, Value *) { return basnotyet(148); }
