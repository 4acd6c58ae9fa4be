// control.cpp - variables and control forms: assignment, conditionals, bindings, loops.
#include "core/cells.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

namespace {

Value symerror(const char *routine) {
  errshow(routine, "変数名がシンボルでない", "must be symbol");
  return UNKNOWN;
}

// The global (level 0) value word of a name, wherever its pair sits in the
// binding list; a missing pair is made at the front, hiding those behind it.
Value *globalword(Value name) {
  Value *bindings = lstslot(Keyval, hshdefptr(valstr(name)));
  return lstslot(mknum(0), bindings);
}

// A slot takes a copy of v in place of what it held. The copy is made
// first: a cell-word place may hold the very structure v came from.
inline void store(Value *word, Value v) {
  Value copy = celdup(v);
  celfree(word);
  *word = copy;
}

// The value of a return marker, taken out of it: the marker stays with its
// temporaries list, now ending in NIL, and the caller owns the value alone.
Value takereturn(Value marker) {
  Value *d = lstcdrptr(marker);
  Value v = *d;
  *d = NIL;
  return v;
}

// A place of setf and incf. A list expression is evaluated once; the name
// the place came from is kept, because evaluating the value afterwards may
// release the binding pair the word lies in.

// The bindings of let and prog, at the current (already raised) level:
// a name is bound to NIL, (name expr) to the value of expr; later ones see
// the earlier bindings.
void bindall(Value items, Value *temps) {
  for (; islist(items); items = *lstcdrptr(items)) {
    Value item = *lstcarptr(items);
    if (isname(item)) {
      evalbind(item, Lsplev, NIL);
    } else if (islist(item) && isname(*lstcarptr(item))) {
      Value v = eval(first(after(item)), temps);
      evalbind(*lstcarptr(item), Lsplev, celdup(v));
    }
  }
}

// the body forms in order, ending at a return marker: *marked tells which
Value bodyuntilmarker(Value body, Value *temps, bool *marked) {
  Value v = NIL;
  *marked = false;
  for (; islist(body); body = *lstcdrptr(body)) {
    v = eval(*lstcarptr(body), temps);
    if (basmarker(v)) {
      *marked = true;
      break;
    }
  }
  return v;
}

// a do variable (var init step): var reads as NIL for one that is not a
// list, and there is no step unless the list has a third element
inline Value dovar(Value item) { return first(item); }
inline Value doinit(Value item) { return first(after(item)); }
inline Value dosteps(Value item) { return after(after(item)); }

}  // namespace

Value lspset(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspset");
  Value name = eval(*lstcarptr(args), temps);
  if (!isname(name)) return symerror("lspset");
  Value v = eval(first(*lstcdrptr(args)), temps);
  store(globalword(name), v);
  return v;
}

Value lspsetq(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspsetq");
  Value name = *lstcarptr(args);
  if (!isname(name)) return symerror("lspsetq");
  Value v = eval(first(*lstcdrptr(args)), temps);
  // looked up after the value: its evaluation may have bound the name
  Value *word = evalvar(valstr(name));
  store(word ? word : globalword(name), v);
  return v;
}

Value lspsetf(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspsetf");
  Place pl = evalhold(*lstcarptr(args), temps);
  if (!pl.word) return basrange("lspsetf");
  Value rest = *lstcdrptr(args);
  Value v = islist(rest) ? eval(*lstcarptr(rest), temps) : NIL;
  Value *word = evalnow(pl);
  if (!word) return basrange("lspsetf");
  store(word, v);
  return v;
}

Value lspincf(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspincf");
  Place pl = evalhold(*lstcarptr(args), temps);
  if (!pl.word) return basrange("lspincf");
  Value old = *pl.word;
  int32_t sum = isnumloc(old) ? valpay(old) : 0;
  Value rest = *lstcdrptr(args);
  Value *word = pl.word;
  if (islist(rest)) {
    Value d = eval(*lstcarptr(rest), temps);
    sum += isnumloc(d) ? valpay(d) : 1;
    word = evalnow(pl);
    if (!word) return basrange("lspincf");
  } else {
    sum += 1;
  }
  Value n = mknum(sum);  // keeps the low 28 bits, as the payload does
  celfree(word);
  *word = n;
  return n;
}

Value lspif(Value args, Value *temps) {
  if (!islist(args)) return NIL;
  Value branches = *lstcdrptr(args);
  if (eval(*lstcarptr(args), temps) == NIL) branches = after(branches);
  return islist(branches) ? eval(*lstcarptr(branches), temps) : NIL;
}

Value lspcond(Value args, Value *temps) {
  for (; islist(args); args = *lstcdrptr(args)) {
    Value clause = *lstcarptr(args);
    if (!islist(clause)) continue;  // no test: never chosen
    if (eval(*lstcarptr(clause), temps) == NIL) continue;
    return evalbody(*lstcdrptr(clause), temps);
  }
  return NIL;
}

Value lspand(Value args, Value *temps) {
  for (; islist(args); args = *lstcdrptr(args))
    if (eval(*lstcarptr(args), temps) == NIL) return NIL;
  return TRUE;
}

Value lspor(Value args, Value *temps) {
  for (; islist(args); args = *lstcdrptr(args))
    if (eval(*lstcarptr(args), temps) != NIL) return TRUE;
  return NIL;
}

Value lsplet(Value args, Value *temps) {
  Lsplev++;
  bindall(first(args), temps);
  Value v = evalbody(after(args), temps);
  Lsplev--;
  return v;
}

Value lspprog(Value args, Value *temps) {
  Lsplev++;
  bindall(first(args), temps);
  bool marked;
  Value v = bodyuntilmarker(after(args), temps, &marked);
  if (marked) v = takereturn(v);
  Lsplev--;
  return v;
}

Value lspwhile(Value args, Value *temps) {
  Value test = first(args), body = after(args);
  if (eval(test, temps) == NIL) return NIL;
  for (;;) {
    intpoll();
    Value turn = NIL;  // what this pass creates, released at its end
    bool done = evalholding({&turn}, [&] {
      Value last = evalbody(body, &turn);
      if (eval(test, &turn) != NIL) return false;
      last = celdup(last);
      celfree(&turn);
      turn = last;
      return true;
    });
    if (done) return turn;
    celfree(&turn);
  }
}

Value lsploop(Value args, Value *temps) {
  (void)temps;
  for (;;) {
    intpoll();  // a loop without a body evaluates nothing that would poll
    Value turn = NIL;
    bool marked;
    Value v = evalholding({&turn}, [&] { return bodyuntilmarker(args, &turn, &marked); });
    if (marked) {
      v = takereturn(v);
      celfree(&turn);
      return v;
    }
    celfree(&turn);
  }
}

Value lspdo(Value args, Value *temps) {
  Value vars = first(args);
  Value endclause = first(after(args));
  Value body = after(after(args));
  Lsplev++;
  for (Value s = vars; islist(s); s = *lstcdrptr(s)) {
    Value item = *lstcarptr(s);
    Value init = eval(doinit(item), temps);
    if (isname(dovar(item))) evalbind(dovar(item), Lsplev, celdup(init));
    else symerror("lspdo");
  }
  // a missing end test is NIL for ever; there is nothing to evaluate then
  Value endtest = first(endclause);
  bool done = endtest != NIL && eval(endtest, temps) != NIL;
  while (!done) {
    intpoll();
    Value turn = NIL;
    done = evalholding({&turn}, [&] {
      evalbody(body, &turn);
      for (Value s = vars; islist(s); s = *lstcdrptr(s)) {
        Value item = *lstcarptr(s);
        Value steps = dosteps(item);
        if (!islist(steps)) continue;
        Value v = eval(*lstcarptr(steps), &turn);
        if (isname(dovar(item))) evalbind(dovar(item), Lsplev, celdup(v));
      }
      return endtest != NIL && eval(endtest, &turn) != NIL;
    });
    celfree(&turn);
  }
  Value v = evalbody(after(endclause), temps);
  Lsplev--;
  return v;
}

Value lspreturn(Value args, Value *temps) {
  Value v = eval(first(args), temps);
  return lstcons(NIL, celdup(v));
}
