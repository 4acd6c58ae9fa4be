// args.h - the small API every builtin uses: its argument list, names as
// text, the reports many builtins share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "core/cells.h"
#include "core/interrupt.h"
#include "core/value.h"

// Argument lists are walked as lists, a dotted tail supplying nothing: the
// first element and what follows it, NIL for an atom
inline Value first(Value list) { return islist(list) ? *lstcarptr(list) : NIL; }
inline Value after(Value list) { return islist(list) ? *lstcdrptr(list) : NIL; }
inline bool isnumber(Value v) { return valtag(v) == NUMBER; }

// Runs steps, which evaluate while the values in held (a builtin's own
// temporaries, a result it is building) belong to no caller's temporaries:
// when an interrupt abandons the evaluation, they are released on its way
// out, since nothing else will. What steps returns, it returns.
template <typename Steps>
inline auto evalholding(std::initializer_list<Value *> held, Steps steps) {
  try {
    return steps();
  } catch (Interrupt &) {
    for (Value *v : held) celfree(v);
    throw;
  }
}

// the argument expression at position i (from 0), NIL when there is none
Value basarg(Value args, int i);
// the argument list after its first i expressions
Value basrest(Value args, int i);
// the return marker of return and bye: a list whose car is the word NIL
bool basmarker(Value v);
// the text of a name (SYMBOL or STRING) into buf, cut to size - 1 bytes;
// false, with buf empty, for any other value
bool basnametext(Value v, char *buf, int size);

// The reports many builtins share, under the builtin's routine name; each
// yields UNKNOWN. The English text of "引数が正しくない" varies by builtin.
Value basfew(const char *routine);    // "引数が足りない" / "too few parameters"
Value basrange(const char *routine);  // "領域が正しくない" / "error range"
Value basbadarg(const char *routine, const char *english);  // "引数が正しくない"

// Runs a source file through the top level, as load, run and ed do (the
// program's interfile, installed with the builtins): the file is the current
// input and the log stream is kept (logged) or set to none; both come back
// and the file is closed however the run ends. name is the file's, for the
// place of a report.
extern void (*Basfile)(FILE *f, bool logged, const char *name);

// A source file's name as load and run build it: the name, ".", the
// extension (each cut to 63 characters), "TAV" unless ext names another.
// An extension already in the name stays.
void basfilename(Value name, Value ext, char *out, size_t size);
