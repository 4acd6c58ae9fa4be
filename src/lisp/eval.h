// eval.h - the evaluator: symbols by their visible binding, calls of
// builtins (by their quick forms where they can), lambdas and macros, places.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "core/symbols.h"
#include "core/value.h"


Value eval(Value form, Value *temps);
Value evallam(Value data, Value args, Value *temps);
Value evalmcr(Value data, Value args, Value *temps);
// the most arguments a call by a builtin's quick form takes
enum { EVALQUICKARGS = 3 };
// A name's value that is a tree of pairs only is handed over without its
// first copy when that copy's pairs would be taken and given back blank
// (lsthandlistquick); true but for the test that compares the two ways
extern bool Evalquicklists;
// message dispatch, for a head that names no definition: the object system
// installs it at start-up (objini)
extern Value (*Evalmsg)(Value selector, Value cls, Value args, Value *temps);
int16_t evalargs(Value out[8], Value args, Value *temps);
Value *evalplace(Value place, Value *temps);
Value evalloc(Value place, Value *temps);

// A place held while other arguments are evaluated: evaluating them may
// release the binding pair a name's word sits in.
struct Place {
  Value *word;  // nullptr: the place designates nothing
  Value name;   // the name whose binding holds word, NIL for a cell word
};
// resolves a place expression (a list is evaluated once; a list value
// designates nothing)
Place evalhold(Value expr, Value *temps);
// the word to store into now: the same word while its pair is still in the
// name's binding list, else the binding now visible (nullptr when none);
// cell words are raw and stay as they are
Value *evalnow(const Place &pl);

// the forms of a body in order; the value of the last, NIL when none
Value evalbody(Value body, Value *temps);
// binds a name at a level to v; the binding owns v from then on
void evalbind(Value name, int16_t level, Value v);
// the value word of the binding of a name visible at the current level
Value *evalvar(int32_t name);

// the nesting of eval is bounded so that a runaway recursion is reported,
// not a crash; the top level resets it after an interrupt. The bound is
// lowered at start-up when the interpreter must run on a small stack.
enum { EVALMAXDEPTH = 20000 };
extern int32_t Evaldepth;
extern int32_t Evalmaxdepth;
