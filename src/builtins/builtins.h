// builtins.h - the registration list of the 175 builtins and their
// handlers, and the argument helpers every handler uses.
#pragma once

#include <cstddef>

#include "../core/value.h"

enum { BASNAMES = 175 };

// registers every builtin at its function number, in list order
void basall();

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

// A source file's name as load and run build it: the name, ".", the
// extension (each cut to 63 characters), "TAV" unless ext names another.
// An extension already in the name stays.
void basfilename(Value name, Value ext, char *out, size_t size);

// handlers, by the source that holds them
Value lsprelease(Value args, Value *temps);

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
Value lspminus(Value args, Value *temps);
Value lsptimes(Value args, Value *temps);
Value lspdivide(Value args, Value *temps);
Value lspmod(Value args, Value *temps);
Value lspfloor(Value args, Value *temps);
Value lspround(Value args, Value *temps);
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
Value lsplt(Value args, Value *temps);
Value lsple(Value args, Value *temps);
Value lspeq(Value args, Value *temps);
Value lspge(Value args, Value *temps);
Value lspgt(Value args, Value *temps);
Value lspne(Value args, Value *temps);
Value lspstrne(Value args, Value *temps);
Value lspstrlt(Value args, Value *temps);
Value lspstrle(Value args, Value *temps);
Value lspstreq(Value args, Value *temps);
Value lspstrge(Value args, Value *temps);
Value lspstrgt(Value args, Value *temps);

// control
Value lspset(Value args, Value *temps);
Value lspsetq(Value args, Value *temps);
Value lspsetf(Value args, Value *temps);
Value lspincf(Value args, Value *temps);
Value lspif(Value args, Value *temps);
Value lspcond(Value args, Value *temps);
Value lspand(Value args, Value *temps);
Value lspor(Value args, Value *temps);
Value lsplet(Value args, Value *temps);
Value lspprog(Value args, Value *temps);
Value lspwhile(Value args, Value *temps);
Value lsploop(Value args, Value *temps);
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

// objects/locations
Value lspref(Value args, Value *temps);
Value lsplocdef(Value args, Value *temps);
Value lsplocval(Value args, Value *temps);
Value lsplocset(Value args, Value *temps);
Value lsplocar(Value args, Value *temps);
Value lsplocdr(Value args, Value *temps);
Value lsplocnth(Value args, Value *temps);

// objects/classes
Value lspdefmethod(Value args, Value *temps);
Value lspdefclass(Value args, Value *temps);
Value lspgetclass(Value args, Value *temps);
Value lspcutclass(Value args, Value *temps);
Value lspmakeinstance(Value args, Value *temps);
Value lspslotvalue(Value args, Value *temps);
Value lspsend(Value args, Value *temps);

// builtins/props
Value lspunkp(Value args, Value *temps);
Value lsppp(Value args, Value *temps);
Value lspput(Value args, Value *temps);
Value lspget(Value args, Value *temps);
Value lspcut(Value args, Value *temps);
Value lspgetdef(Value args, Value *temps);
Value lspcutdef(Value args, Value *temps);
Value lspvalue(Value args, Value *temps);

// builtins/system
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

// builtins/format
Value lspfmtcomma(Value args, Value *temps);
Value lspfmtlefsp(Value args, Value *temps);
Value lspfmtrigsp(Value args, Value *temps);

// builtins/subprog
Value lsprun(Value args, Value *temps);
Value lspbegin(Value args, Value *temps);
Value lspend(Value args, Value *temps);

// builtins/manual
Value lspman(Value args, Value *temps);

// text/strops
Value lspstrlen(Value args, Value *temps);
Value lspstrcat(Value args, Value *temps);
Value lspstrstr(Value args, Value *temps);
Value lspstrmid(Value args, Value *temps);
Value lspstrtoc(Value args, Value *temps);
Value lspstrfrc(Value args, Value *temps);
Value lspstrtoe(Value args, Value *temps);
Value lspstrfre(Value args, Value *temps);

// text/fileops
Value lspopen(Value args, Value *temps);
Value lspclose(Value args, Value *temps);
Value lspftell(Value args, Value *temps);
Value lspfseek(Value args, Value *temps);
Value lspfputc(Value args, Value *temps);
Value lspfgetc(Value args, Value *temps);
Value lspfputs(Value args, Value *temps);
Value lspfgets(Value args, Value *temps);

// xlt/xltops
Value lspxltopen(Value args, Value *temps);
Value lspxltclose(Value args, Value *temps);
Value lspxltdump(Value args, Value *temps);
Value lspxltput(Value args, Value *temps);
Value lspxltget(Value args, Value *temps);
Value lspxltcut(Value args, Value *temps);
Value lspxltcur(Value args, Value *temps);
Value lspxltnode(Value args, Value *temps);
Value lspxltleft(Value args, Value *temps);
Value lspxltright(Value args, Value *temps);

// devices/timerops
Value lspdelay(Value args, Value *temps);
Value lspbeep(Value args, Value *temps);

// devices/pen
Value lsppenbox(Value args, Value *temps);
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

// devices/midi
Value lspmidiinter(Value args, Value *temps);
Value lspmidiq(Value args, Value *temps);
Value lspmidirest(Value args, Value *temps);
Value lspmidispace(Value args, Value *temps);
Value lspmidiplay(Value args, Value *temps);

// devices/portops
Value lspportin(Value args, Value *temps);
Value lspportout(Value args, Value *temps);
Value lspportopen(Value args, Value *temps);
Value lspportclose(Value args, Value *temps);
