// builtins.h - the handlers of the core and system builtins: lists, numbers,
// control, functions, printing, properties, formats, subprograms, the system, the manual.
#pragma once

#include "core/value.h"

// lists
Value lspcar(Value args, Value *temps);
Value lspcdr(Value args, Value *temps);
Value lspcons(Value args, Value *temps);
Value lsplist(Value args, Value *temps);
Value lsplength(Value args, Value *temps);
Value lspnth(Value args, Value *temps);
Value lspmapcar(Value args, Value *temps);
Value lspassoc(Value args, Value *temps);
Value lspreverse(Value args, Value *temps);
Value lspnot(Value args, Value *temps);
Value lspnumberp(Value args, Value *temps);
Value lspzerop(Value args, Value *temps);
Value lsplocationp(Value args, Value *temps);
Value lspsymbolp(Value args, Value *temps);
Value lspstringp(Value args, Value *temps);
Value lsplistp(Value args, Value *temps);
Value lspatom(Value args, Value *temps);
Value lsptypeof(Value args, Value *temps);
Value lspeql(Value args, Value *temps);
Value lspequal(Value args, Value *temps);

// arith
Value lspplus(Value args, Value *temps);
// One argument is negated, more are subtracted left to right: 10, 3 and 2 give 5.
Value lspminus(Value args, Value *temps);
Value lsptimes(Value args, Value *temps);
Value lspdivide(Value args, Value *temps);
// Both operands are floored and cut to signed 16 bits first, so 65537 and 10 give 1. A zero
// divisor gives 0.
Value lspmod(Value args, Value *temps);
Value lspfloor(Value args, Value *temps);
// Halves go up, as it takes the floor of x + 0.5: 2.5 gives 3, -2.5 gives -2.
Value lspround(Value args, Value *temps);
// Both 0 and 1 can come out, since a 15-bit draw is divided by 32767.
Value lsprand(Value args, Value *temps);
Value lsppi(Value args, Value *temps);
Value lspe(Value args, Value *temps);
Value lspsin(Value args, Value *temps);
Value lspcos(Value args, Value *temps);
Value lspexp(Value args, Value *temps);
Value lsplog(Value args, Value *temps);
Value lspexpt(Value args, Value *temps);
Value lspinc(Value args, Value *temps);
Value lspdec(Value args, Value *temps);
// After 1 3 2 fails at its second pair, later arguments stay unevaluated and their side effects do
// not happen.
Value lsplt(Value args, Value *temps);
Value lsple(Value args, Value *temps);
Value lspeq(Value args, Value *temps);
Value lspge(Value args, Value *temps);
Value lspgt(Value args, Value *temps);
// Only neighbours are compared, so 1 2 1 gives TRUE.
Value lspne(Value args, Value *temps);
// the quick forms of some of them, for arguments that are all NUMBERs
Value quickplus(const Value *v, int n);
// EMPTY means there is no quick result, not a value: here for no arguments, a non-NUMBER or a
// difference out of range.
Value quickminus(const Value *v, int n);
// The product is kept as a double because a few payloads can outgrow 64 bits: three of 2^26 make
// 2^78.
Value quicktimes(const Value *v, int n);
Value quickinc(const Value *v, int n);
Value quickdec(const Value *v, int n);
// Three or more arguments give EMPTY, because lsplt may stop before evaluating the last of them.
Value quicklt(const Value *v, int n);
Value quickle(const Value *v, int n);
Value quickeq(const Value *v, int n);
Value quickge(const Value *v, int n);
Value quickgt(const Value *v, int n);
Value quickne(const Value *v, int n);
Value lspstrne(Value args, Value *temps);
Value lspstrlt(Value args, Value *temps);
Value lspstrle(Value args, Value *temps);
Value lspstreq(Value args, Value *temps);
Value lspstrge(Value args, Value *temps);
Value lspstrgt(Value args, Value *temps);

// control
Value lspset(Value args, Value *temps);
// Writes the binding evalvar finds and falls back to the global word, while lspset goes straight
// to the global one.
Value lspsetq(Value args, Value *temps);
Value lspsetf(Value args, Value *temps);
// An old value that fails isnumloc counts as 0, a given step that fails it as 1.
Value lspincf(Value args, Value *temps);
Value lspif(Value args, Value *temps);
Value lspcond(Value args, Value *temps);
// The result is TRUE or NIL, not the last value; with no arguments it is TRUE.
Value lspand(Value args, Value *temps);
Value lspor(Value args, Value *temps);
Value lsplet(Value args, Value *temps);
// A marker from lspreturn ends the body here, and its value is taken out before the level drops.
Value lspprog(Value args, Value *temps);
// The last value is copied before the pass's temporaries are freed, as it may lie among them.
Value lspwhile(Value args, Value *temps);
Value lsploop(Value args, Value *temps);
// Steps rebind one after another, so a later step sees the new values of earlier variables. The
// end test runs before the first pass.
Value lspdo(Value args, Value *temps);
Value lspreturn(Value args, Value *temps);

// functions
Value lspeval(Value args, Value *temps);
Value lspquote(Value args, Value *temps);
Value lspfuncall(Value args, Value *temps);
Value lspdefun(Value args, Value *temps);
Value lspdefmacro(Value args, Value *temps);
Value lspload(Value args, Value *temps);
Value lspmakearray(Value args, Value *temps);
Value lsparef(Value args, Value *temps);

// printing
Value lspterpri(Value args, Value *temps);
Value lspprinc(Value args, Value *temps);
Value lspprin1(Value args, Value *temps);
Value lspprint(Value args, Value *temps);
Value lspread(Value args, Value *temps);
Value lsptrace(Value args, Value *temps);
Value lspuntrace(Value args, Value *temps);
Value lspbye(Value args, Value *temps);

// props
Value lspunkp(Value args, Value *temps);
Value lsppp(Value args, Value *temps);
Value lspput(Value args, Value *temps);
Value lspget(Value args, Value *temps);
Value lspcut(Value args, Value *temps);
Value lspgetdef(Value args, Value *temps);
Value lspcutdef(Value args, Value *temps);
Value lspvalue(Value args, Value *temps);

// system
Value lspconvert(Value args, Value *temps);
Value lsptime(Value args, Value *temps);
Value lsptimef(Value args, Value *temps);
Value lsptimev(Value args, Value *temps);
Value lspshell(Value args, Value *temps);
Value lsped(Value args, Value *temps);
Value lspstate(Value args, Value *temps);
Value lspchesta(Value args, Value *temps);
Value lspprim(Value args, Value *temps);
Value lspexample(Value args, Value *temps);

// format
Value lspfmtcomma(Value args, Value *temps);
Value lspfmtlefsp(Value args, Value *temps);
Value lspfmtrigsp(Value args, Value *temps);

// subprog
Value lsprun(Value args, Value *temps);
Value lspbegin(Value args, Value *temps);
Value lspend(Value args, Value *temps);

// manual
Value lspman(Value args, Value *temps);

// script: beyond the original builtins, registered on first call
extern const char *const *Sysargs;  // the script's arguments, its name first
extern int Sysnargs;
Value lspargv(Value args, Value *temps);
Value lspgetenv(Value args, Value *temps);
