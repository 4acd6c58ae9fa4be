// midiops.cpp - the MIDI builtins (placeholder until the interface is built).
#include "../builtins/builtins.h"

Value lspmidiinter(Value, Value *) { return basnotyet(164); }
Value lspmidiq(Value, Value *) { return basnotyet(165); }
Value lspmidirest(Value, Value *) { return basnotyet(166); }
Value lspmidispace(Value, Value *) { return basnotyet(167); }
Value lspmidiplay(Value, Value *) { return basnotyet(168); }
