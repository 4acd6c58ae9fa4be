// locations.cpp - locations: handles on single words of the cell area, made
// from bindings, definitions and list elements, read and written through.
#include "core/cells.h"
#include "core/report.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "objects/objects.h"

// The LOC of a word of the area. A pointer outside it (the scratch word a
// location error hands out) yields UNKNOWN: the error is already reported,
// and no location may lead outside the area.
Value wordloc(const Value *w) {
  const Value *base = celword(0);
  if (!w || w < base || w >= base + celwords()) return UNKNOWN;
  return mkval(LOC, (int32_t)(w - base));
}

namespace {

// A resolved place. The name it came from is kept: evaluating a further
// argument may rebind that name lower down, which releases the binding pair
// the word lies in, and the word must then not be used.

// the count argument of locdef and locnth: its payload read as a location
// (whatever its tag), 0 when there is no argument
int32_t countarg(Value args, int i, Value *temps) {
  Value rest = basrest(args, i);
  return islist(rest) ? valloc(eval(*lstcarptr(rest), temps)) : 0;
}

// The level a level argument selects: t the global level, a number of 0 or
// more that level (deeper ones included), a negative number that many below
// the current level but not below 0; anything else the current level.
int32_t levelof(Value v) {
  if (v == TRUE) return 0;
  if (valtag(v) != NUMBER) return Lsplev;
  int32_t n = valpay(v);
  if (n >= 0) return n;
  n += Lsplev;
  return n < 0 ? 0 : n;
}

// the name argument of locdef and locval: taken as it stands, or the value
// of a list expression
Value namearg(Value args, Value *temps) {
  Value name = basarg(args, 0);
  return islist(name) ? eval(name, temps) : name;
}

// the car (half 0) or cdr (half 1) word of the list a place holds
Value lochalf(Value args, Value *temps, int half, const char *routine) {
  if (!islist(args)) return basbadarg(routine, "error parameter");
  Place pl = evalhold(*lstcarptr(args), temps);
  if (!pl.word) return basrange(routine);
  Value list = *pl.word;
  if (!islist(list)) return NIL;
  return wordloc(half ? lstcdrptr(list) : lstcarptr(list));
}

}  // namespace

Value lspref(Value args, Value *temps) {
  if (!islist(args)) return basbadarg("lspref", "error parameter");
  Place pl = evalhold(eval(*lstcarptr(args), temps), temps);
  if (!pl.word) return basrange("lspref");
  return celdup(*pl.word);
}

Value lsplocdef(Value args, Value *temps) {
  int32_t n = countarg(args, 1, temps);
  Value name = namearg(args, temps);
  // this one report carries the builtin's bare name
  if (!isname(name)) return basbadarg("locdef", "error paramter");
  Value defs = lstget(Keydef, hshget(valstr(name)));
  if (!islist(defs)) return NIL;
  Value *w = lstnthptr(n, defs);
  return w ? wordloc(w) : NIL;
}

Value lsplocval(Value args, Value *temps) {
  Value rest = basrest(args, 1);
  int32_t level = islist(rest) ? levelof(eval(*lstcarptr(rest), temps)) : Lsplev;
  Value name = namearg(args, temps);
  if (!isname(name)) return basbadarg("lsplocval", "error parameter");
  Value *w = lstlevptr(mknum(level), lstget(Keyval, hshget(valstr(name))));
  return w ? wordloc(w) : NIL;
}

// The word is released before the value is evaluated, so the value sees it
// EMPTY; the value expression is read from the form only then, since the
// word may be one of the form's own.
Value lsplocset(Value args, Value *temps) {
  if (!islist(args)) return basbadarg("lsplocset", "error parameter");
  Place pl = evalhold(*lstcarptr(args), temps);
  if (!pl.word) return basrange("lsplocset");
  celfree(pl.word);
  Value v = eval(basarg(args, 1), temps);
  Value *w = evalnow(pl);
  if (!w) return basrange("lsplocset");
  Value copy = celdup(v);
  celfree(w);
  *w = copy;
  return wordloc(w);
}

Value lsplocar(Value args, Value *temps) { return lochalf(args, temps, 0, "lsplocar"); }

Value lsplocdr(Value args, Value *temps) { return lochalf(args, temps, 1, "lsplocdr"); }

Value lsplocnth(Value args, Value *temps) {
  if (!islist(args)) return basbadarg("lsplocnth", "error parameter");
  Place pl = evalhold(*lstcarptr(args), temps);
  if (!pl.word) return basrange("lsplocnth");
  int32_t n = countarg(args, 1, temps);
  Value *word = evalnow(pl);
  if (!word) return basrange("lsplocnth");
  if (!islist(*word)) return NIL;
  Value *w = lstnthptr(n, *word);
  return w ? wordloc(w) : NIL;
}
