// props.cpp - properties and definitions: the entries of a name's definition
// list read, changed and shown.
#include <cstdio>

#include "core/cells.h"
#include "core/files.h"
#include "core/report.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "builtins/builtins.h"

namespace {

enum { WRITE = 2 };

Value wrongargs(const char *routine) {
  errshow(routine, "引数が正しくない", "wrong parameters");
  return UNKNOWN;
}

// The level a level argument chooses, read as written: t is the top level,
// a NUMBER counts from the top (n >= 0) or back from the current level
// (n < 0, never below the top); anything else is the current level.
int16_t chosenlevel(Value arg) {
  if (arg == TRUE) return 0;
  if (valtag(arg) != NUMBER) return Lsplev;
  int16_t n = val16(arg);
  if (n >= 0) return n;
  int32_t back = (int32_t)Lsplev + n;
  return (int16_t)(back < 0 ? 0 : back);
}

}  // namespace

Value lspunkp(Value args, Value *temps) {
  return valtag(eval(basarg(args, 0), temps)) == UNKNOWN ? TRUE : NIL;
}

// x in its indented form on the stream of a slot, OUT when the slot is not
// a number; lftget reports a slot that can't be written and gives OUT
Value lsppp(Value args, Value *temps) {
  if (!islist(args)) return basfew("lsppp");
  Value x = eval(*lstcarptr(args), temps);
  Value file = eval(basarg(args, 1), temps);
  celppr(lftget(valtag(file) == NUMBER ? val16(file) : (int16_t)OUT, WRITE), x, 0);
  return x;
}

// The value is not evaluated when the name is wrong.
Value lspput(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  Value key = eval(basarg(args, 1), temps);
  if (!isname(name)) return wrongargs("lspput");
  Value v = eval(basarg(args, 2), temps);
  Value *data = lstslot(key, hshdefptr(valstr(name)));
  celfree(data);
  *data = celdup(v);
  return v;
}

// A name never seen is looked up without entering it.
Value lspget(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  Value key = eval(basarg(args, 1), temps);
  if (!isname(name)) return wrongargs("lspget");
  Value data = lstget(key, hshget(valstr(name)));
  return data == EMPTY ? NIL : celdup(data);
}

// The first entry's data survives as a copy; every entry under the key goes.
Value lspcut(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  Value key = eval(basarg(args, 1), temps);
  if (!isname(name)) return wrongargs("lspcut");
  Value *deflist = hshdefptr(valstr(name));
  Value copy = celdup(lstget(key, *deflist));
  lstdel(key, deflist);
  return copy;
}

Value lspgetdef(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  if (!isname(name)) return wrongargs("lspgetdef");
  Value defs = lstget(Keydef, hshget(valstr(name)));
  return islist(defs) ? celdup(*lstcarptr(defs)) : NIL;
}

// Pops the newest definition; the def entry stays, so once its stack is
// empty a call of the name becomes a message send.
Value lspcutdef(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  if (!isname(name)) return wrongargs("lspcutdef");
  Value entry = lstassoc(Keydef, hshget(valstr(name)));
  if (!islist(entry)) return NIL;
  Value *stack = lstcdrptr(entry);
  Value top = *stack;
  if (!islist(top)) return NIL;
  Value copy = celdup(*lstcarptr(top));
  // unlink the pair first, so releasing it takes the definition and the
  // pair alone, never the older definitions after it
  Value *next = lstcdrptr(top);
  *stack = *next;
  *next = NIL;
  celfree(&top);
  return copy;
}

// Arguments as written. Only the binding at exactly the chosen level
// counts: a shallower one is not fallen back on.
Value lspvalue(Value args, Value *) {
  if (!islist(args)) return mknum(Lsplev);
  Value name = *lstcarptr(args);
  if (!isname(name)) return UNKNOWN;
  Value bindings = lstget(Keyval, hshget(valstr(name)));
  Value v = lstget(mknum(chosenlevel(basarg(args, 1))), bindings);
  return celdup(v);
}
