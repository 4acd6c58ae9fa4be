// functions.cpp - the builtins that reach the evaluator directly, define
// functions and macros, load source files, and build arrays.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cells.h"
#include "core/reals.h"
#include "core/report.h"
#include "core/strings.h"
#include "host/datadir.h"
#include "host/source.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/reader.h"
#include "builtins/builtins.h"

namespace {

// ---- definitions --------------------------------------------------------

// Pushes (kind . copy of parameters and body) in front of the name's
// definitions: a redefinition hides the older ones instead of replacing them.
Value define(Value args, Value kind, const char *routine) {
  Value name = basarg(args, 0);
  if (!isname(name)) return basbadarg(routine, "wrong parameters");
  Value def = lstcons(kind, celdup(basrest(args, 1)));
  if (def == UNKNOWN) return UNKNOWN;  // no pair: celnew has said so
  Value *defs = lstslot(Keydef, hshdefptr(valstr(name)));
  if (!lstpush(def, defs)) return UNKNOWN;
  return celdup(name);
}

// ---- arrays ---------------------------------------------------------------

// The block: header, strides, count, then the elements, one pair each.
enum { ARRHEAD = 3, ARRMAX = 32767 };
// the most pairs a block may ask for: 16-bit counts in an area of the
// original machine's size, any number the area could hold in a bigger one
int32_t arrmax() { return locnarrow() ? (int32_t)ARRMAX : (int32_t)CELMAXPAIRS; }

Value sizeerror() {
  errshow("lspmake-array", "配列の大きさが正しくない", "wrong array size");
  return UNKNOWN;
}

// (1 d0 d0*d1 ...): dividing the count by the dimensions from the last one
// leaves the multiplier of each index, the first index varying fastest
Value strides(const Value dims[8], int16_t k, int32_t n) {
  Value list = NIL;
  int32_t t = n;
  for (int16_t i = (int16_t)(k - 1); i >= 0; i--) {
    t = t / valpay(dims[i]);
    if (!lstpush(mknum(t), &list)) {
      celfree(&list);
      return UNKNOWN;
    }
  }
  return list;
}

// An index as a number: NUMBER and LOC by their payload, texts as reals,
// anything else 0; the arithmetic on it has the width of a location.
int32_t arrindex(Value v) {
  int t = valtag(v);
  if (t == NUMBER || t == LOC) return valloc(v);
  if (!isname(v)) return 0;
  double r = celtoreal(v);
  if (!(r > -2147483648.0 && r < 2147483648.0)) return 0;
  return locwrap((int32_t)r);
}

Value rangeerror() {
  errshow("lsparef", "領域が正しくない", "error range");
  return UNKNOWN;
}

// a copy of the whole block, which is also an ordinary list; only a pair in
// use inside the area is copied
Value arrcopy(int32_t d) {
  if (d < 2 || d >= celwords() || (d & 1) || valtag(*celword(d)) == EMPTY) return rangeerror();
  return celdup(mkval(LIST, d));
}

// The location of the element that the indices name. The strides are read
// from the word after the header; a block without them uses the first
// index alone. A location outside the area is refused, not wrapped.
Value arrelement(int32_t d, Value indices, Value *temps) {
  Value idx[8];
  int16_t n = evalargs(idx, indices, temps);
  int32_t g = arrindex(idx[0]);
  Value s = (d >= 0 && d + 2 < celwords()) ? *celword(d + 2) : NIL;
  if (islist(s)) s = *lstcdrptr(s);  // past the leading 1
  for (int16_t i = 1; i < n && islist(s); i++, s = *lstcdrptr(s)) {
    Value stride = *lstcarptr(s);
    int32_t m = valtag(stride) == NUMBER ? valloc(stride) : 0;
    g = locwrap(g + (int64_t)locwrap((int64_t)m * arrindex(idx[i])));
  }
  int32_t at = locwrap(d + 6 + 2 * (int64_t)g);
  if (at < 0 || at >= celwords()) return rangeerror();
  return mkval(LOC, at);
}

}  // namespace

Value lspquote(Value args, Value *) {
  if (!islist(args)) {
    errshow("lspquote", "引数が正しくない", "wrong parameter");
    return UNKNOWN;
  }
  return celdup(*lstcarptr(args));
}

Value lspeval(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lspeval", "引数が正しくない", "wrong parameter");
    return UNKNOWN;
  }
  return eval(eval(*lstcarptr(args), temps), temps);
}

// (F a1 a2 ...) with F the value of the first argument and the rest as
// written: F's own kind decides what of them is evaluated
Value lspfuncall(Value args, Value *temps) {
  if (!islist(args)) return NIL;
  Value f = eval(*lstcarptr(args), temps);
  Value form = lstcons(celdup(f), celdup(*lstcdrptr(args)));
  if (form == UNKNOWN || !lstpush(form, temps)) return UNKNOWN;
  return eval(form, temps);
}

Value lspdefun(Value args, Value *) { return define(args, Keylam, "lspdefun"); }

Value lspdefmacro(Value args, Value *) { return define(args, Keymcr, "lspdefmacro"); }

Value lspload(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lspload");
  if (!isname(v[0])) {
    errshow("lspload", "ファイル名が正しくない", "error file name");
    return UNKNOWN;
  }
  char path[136];
  basfilename(v[0], v[1], path, sizeof path);
  // a bare name not found here may be one of the library programs
  errno = 0;
  FILE *f = datopen(path, "lib", srcopen);
  if (!f) {
    int err = errno;
    errshow("lspload", "ファイルが開けない", "can't open the file");
    if (Errstrict) {  // the names it was looked for under, and why it failed
      char places[DATPLACES][DATPATH];
      int k = datplaces(path, "lib", places, DATPLACES);
      FILE *more = errmore();
      fputs(Errmid == 0 ? msgsjis("  探した名前:") : "  tried:", more);
      for (int i = 0; i < k; i++) fprintf(more, " %s", places[i]);
      fprintf(more, " (%s)\n", strerror(err));
    }
    return UNKNOWN;
  }
  Basfile(f, v[2] != NIL, path);  // silent unless echo was asked for
  return TRUE;
}

Value lspmakearray(Value args, Value *temps) {
  Value dims[8];
  int16_t k = evalargs(dims, args, temps);
  int32_t n = 1;
  for (int16_t i = 0; i < k; i++) {
    // only a NUMBER has a size; the product is bounded as it grows
    if (valtag(dims[i]) != NUMBER || valpay(dims[i]) < 1) return sizeerror();
    int64_t p = (int64_t)n * valpay(dims[i]);
    if (p > arrmax()) return sizeerror();
    n = (int32_t)p;
  }
  // a run of arrmax() pairs never exists (pair 0 is never free), so a count
  // that does not fit asks for that and fails as a missing run
  int32_t pairs = n + ARRHEAD;
  int32_t d = celvec(pairs > arrmax() ? arrmax() : pairs);
  if (!d) return UNKNOWN;  // celsnew has reported the missing run
  Value s = strides(dims, k, n);
  int32_t head = nstmake("Array");
  if (s == UNKNOWN || !head) {
    celfree(&s);
    if (head) nstfree(head);
    celdel(d);
    return UNKNOWN;
  }
  *celword(d) = mkval(SYMBOL, head);
  *celword(d + 2) = s;
  *celword(d + 4) = mknum(n);
  return mkval(LOC, d);
}

Value lsparef(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lsparef", "引数が正しくない", "error parameter");
    return UNKNOWN;
  }
  Value *place = evalplace(*lstcarptr(args), temps);
  if (!place) return rangeerror();
  int32_t d = valloc(*place);
  Value indices = *lstcdrptr(args);
  if (!islist(indices)) return arrcopy(d);
  return arrelement(d, indices, temps);
}
