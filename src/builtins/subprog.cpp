// subprog.cpp - source files run as subprograms with parameters, and
// the levels they bind at.
#include <cstdio>
#include <cstring>

#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"
#include "host/console.h"
#include "host/source.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/reader.h"
#include "builtins/builtins.h"

namespace {

// A name of the hand-over variables as a string number of its own, for the
// length of one call; the name table keeps its own copy of the text.
struct Name {
  int32_t s;
  explicit Name(const char *text) : s(nstmake(text)) {}
  ~Name() {
    if (s) nstfree(s);
  }
  Name(const Name &) = delete;
  Name &operator=(const Name &) = delete;
};

// the value of a variable visible at the current level; NIL when unbound
Value visible(int32_t name) {
  Value *w = name ? evalvar(name) : nullptr;
  return w ? *w : NIL;
}

Value listofvalues(Value exprs, Value *temps) {
  Value list = NIL;
  Value *tail = &list;
  for (; islist(exprs); exprs = *lstcdrptr(exprs)) {
    Value pair = lstcons(celdup(eval(*lstcarptr(exprs), temps)), NIL);
    if (pair == UNKNOWN) break;  // no pair: celnew has said so
    *tail = pair;
    tail = lstcdrptr(pair);
  }
  return list;
}

}  // namespace

Value lsprun(Value args, Value *temps) {
  if (!islist(args)) return basfew("lsprun");
  Value name = eval(basarg(args, 0), temps);
  if (!isname(name)) {
    errshow("lsprun", "ファイル名が正しくない", "error file name");
    return UNKNOWN;
  }
  char path[136];
  basfilename(name, eval(basarg(args, 1), temps), path, sizeof path);
  FILE *f = srcopen(path);
  if (!f) {
    errshow("lsprun", "ファイルが開けない", "can't open the file");
    return UNKNOWN;
  }
  {
    Name cfi("#cfi");
    if (cfi.s) evalbind(mkval(SYMBOL, cfi.s), Lsplev, celdup(basrest(args, 2)));
  }
  Basfile(f, false, path);  // the file runs without prompt or echo
  Name cfo("#cfo");
  return celdup(visible(cfo.s));
}

Value lspbegin(Value args, Value *temps) {
  Value specs = basarg(args, 0);
  Value params = NIL;
  {
    Name cfi("#cfi");
    params = celdup(visible(cfi.s));
  }
  // the copy is this call's: a parameter expression may rebind #cfi
  if (!lstpush(params, temps)) return UNKNOWN;
  int16_t inner = (int16_t)(Lsplev + 1);
  if (islist(specs)) {
    for (; islist(specs); specs = *lstcdrptr(specs)) {
      Value e = *lstcarptr(specs);
      if (!isname(e)) continue;
      Value x = islist(params) ? *lstcarptr(params) : NIL;
      if (islist(params)) params = *lstcdrptr(params);
      evalbind(e, inner, celdup(eval(x, temps)));
    }
  } else if (isname(specs)) {
    evalbind(specs, inner, listofvalues(params, temps));
  }
  Lsplev = inner;
  return mknum(Lsplev);
}

Value lspend(Value args, Value *temps) {
  int16_t level = Lsplev > 0 ? (int16_t)(Lsplev - 1) : 0;
  Name cfo("#cfo");
  if (!cfo.s) return UNKNOWN;
  Value cfoname = mkval(SYMBOL, cfo.s);
  // the old result goes before the new one is evaluated
  evalbind(cfoname, level, NIL);
  Value v = eval(basarg(args, 0), temps);
  evalbind(cfoname, level, celdup(v));
  Lsplev = level;
  return mknum(level);
}
