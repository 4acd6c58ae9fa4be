// deviceops.h - the handlers of the device builtins: the timer and the
// speaker, the pens, MIDI, the ports.
#pragma once

#include "core/value.h"

// timerops
Value lspdelay(Value args, Value *temps);
// The signature is exactly StdFunc, so basstd can store a handler's address in Basfunc; a
// different result or parameter type would no longer convert.
Value lspbeep(Value args, Value *temps);

// pen
Value lsppenbox(Value args, Value *temps);
// args is a copy of one 32-bit word, so assigning to it stays local, while a write through temps
// reaches the caller's storage.
Value lsppencircle(Value args, Value *temps);
Value lsppenline(Value args, Value *temps);
Value lsppentext(Value args, Value *temps);
Value lsppencolor(Value args, Value *temps);
Value lsppenstyle(Value args, Value *temps);
Value lsppenmove(Value args, Value *temps);
Value lsppendraw(Value args, Value *temps);
Value lsppenmax(Value args, Value *temps);
Value lsppenmlb(Value args, Value *temps);
Value lsppenmrb(Value args, Value *temps);
Value lsppenmxp(Value args, Value *temps);
Value lsppenmyp(Value args, Value *temps);
Value lsppenmset(Value args, Value *temps);
Value lsppenclear(Value args, Value *temps);

// midi
Value lspmidiinter(Value args, Value *temps);
// Value is a plain int32_t, so returning a bare integer compiles but is read as a tagged word: 5
// would be a LOC with payload 0, whereas mknum(5) gives 84, a NUMBER with payload 5.
Value lspmidiq(Value args, Value *temps);
Value lspmidirest(Value args, Value *temps);
Value lspmidispace(Value args, Value *temps);
Value lspmidiplay(Value args, Value *temps);

// portops
Value lspportin(Value args, Value *temps);
Value lspportout(Value args, Value *temps);
Value lspportopen(Value args, Value *temps);
Value lspportclose(Value args, Value *temps);
