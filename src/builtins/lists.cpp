// lists.cpp - lists and predicates: building, taking apart and testing values.
//
// A value eval yields is the evaluation's own fresh copy, held by the
// temporaries list alone. So a part of it can be taken out (its word left
// NIL) instead of copied, and a whole value can be taken over from the front
// of the temporaries list, where eval registered it last.
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

namespace {

// the word's value, which the caller now owns; the word reads NIL
Value lsttake(Value *word) {
  Value v = *word;
  *word = NIL;
  return v;
}

// the value of x, owned by the caller instead of the temporaries list
Value evalown(Value x, Value *temps) {
  Value v = eval(x, temps);
  if (islist(*temps) && *lstcarptr(*temps) == v) return lsttake(lstcarptr(*temps));
  return celdup(v);
}

// the value of the first argument, NIL when there is none
Value evalfirst(Value args, Value *temps) { return eval(basarg(args, 0), temps); }

inline Value truth(bool b) { return b ? TRUE : NIL; }

// a new SYMBOL with the text, UNKNOWN when the string area is full
Value symnew(const char *text) {
  int32_t s = nstmake(text);
  return s ? mkval(SYMBOL, s) : UNKNOWN;
}

// the form (quote copy-of-x); UNKNOWN, with nothing kept, when no pair is free
Value quoted(Value quote, Value x) {
  Value rest = lstcons(celdup(x), NIL);
  return islist(rest) ? lstcons(celdup(quote), rest) : UNKNOWN;
}

}  // namespace

// car of a list is taken out of the evaluated list; car of a number or a
// location reads the list held in that word, which belongs elsewhere
Value lspcar(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lspcar", "引数が正しくない", "wrong parameter");
    return UNKNOWN;
  }
  Value x = eval(*lstcarptr(args), temps);
  if (islist(x)) return lsttake(lstcarptr(x));
  return celdup(lstcar(x));
}

Value lspcdr(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lspcdr", "引数が正しくない", "wrong parameter");
    return UNKNOWN;
  }
  Value x = eval(*lstcarptr(args), temps);
  if (islist(x)) return lsttake(lstcdrptr(x));
  return celdup(lstcdr(x));
}

Value lspcons(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lspcons", "引数が正しくない", "wrong parameters");
    return UNKNOWN;
  }
  Value rest = *lstcdrptr(args);
  if (!islist(rest)) {
    eval(*lstcarptr(args), temps);
    errshow("lspcons", "第２引数が正しくない", "wrong second parameter");
    return UNKNOWN;
  }
  Value a = evalown(*lstcarptr(args), temps);
  Value b = evalown(*lstcarptr(rest), temps);
  return lstcons(a, b);  // releases both when no pair is free
}

// when the cell area runs out the values built so far are released and the
// rest of the arguments is not evaluated
Value lsplist(Value args, Value *temps) {
  Value all = NIL;
  Value *tail = &all;
  for (; islist(args); args = *lstcdrptr(args)) {
    Value cell = lstcons(evalown(*lstcarptr(args), temps), NIL);
    if (!islist(cell)) {
      celfree(&all);
      return UNKNOWN;
    }
    *tail = cell;
    tail = lstcdrptr(cell);
  }
  return all;
}

Value lsplength(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lsplength");
  return mknum(lstlen(v[0]));
}

Value lspnth(Value args, Value *temps) {
  if (!islist(args)) {
    errshow("lspnth", "引数が正しくない", "error parameter");
    return UNKNOWN;
  }
  Value n = eval(*lstcarptr(args), temps);
  if (valtag(n) != NUMBER) {
    errshow("lspnth", "第１が整数でない", "to be integer");
    return UNKNOWN;
  }
  Value list = eval(basarg(args, 1), temps);
  if (!islist(list)) return lstnth(valloc(n), list);  // NIL, or the report
  Value *element = lstnthptr(valloc(n), list);
  return element ? lsttake(element) : NIL;
}

// Each element goes to the function as (quote element), so the function
// sees the elements themselves. List 1 sets the number of calls; a shorter
// further list gives NIL, and lstcar/lstcdr walk whatever else is there
// (a number or a location as the word holding a list). Every call gets a
// temporaries list of its own, released once its value is taken out.
Value lspmapcar(Value args, Value *temps) {
  Value quote = symnew("quote");
  if (quote == UNKNOWN || !lstpush(quote, temps)) return UNKNOWN;
  Value v[8];
  int16_t k = evalargs(v, args, temps);
  if (k < 2) return basfew("lspmapcar");
  if (!isname(v[0])) {
    errshow("lspmapcar", "シンボルでない", "must be symble");
    return UNKNOWN;
  }
  Value results = NIL;
  Value *tail = &results;
  while (islist(v[1])) {
    // the arguments are built from the last list down to the first, so
    // that they end up in order
    Value call = NIL;
    for (int i = k - 1; i >= 1 && call != UNKNOWN; i--) {
      Value q = quoted(quote, lstcar(v[i]));
      if (islist(q)) {
        call = lstcons(q, call);  // releases both when it fails
      } else {
        celfree(&call);
        call = UNKNOWN;
      }
      v[i] = lstcdr(v[i]);
    }
    Value iter = NIL;
    Value form = call == UNKNOWN ? UNKNOWN : lstcons(celdup(v[0]), call);
    if (!islist(form) || !lstpush(form, &iter)) {
      celfree(&results);
      return UNKNOWN;
    }
    Value cell = lstcons(evalholding({&iter, &results}, [&] { return evalown(form, &iter); }), NIL);
    celfree(&iter);
    if (!islist(cell)) {
      celfree(&results);
      return UNKNOWN;
    }
    *tail = cell;
    tail = lstcdrptr(cell);
  }
  return results;
}

Value lspassoc(Value args, Value *temps) {
  Value key = eval(basarg(args, 0), temps);
  Value alist = eval(basarg(args, 1), temps);
  Value *entry = lstassocptr(key, &alist);
  return entry ? lsttake(entry) : NIL;
}

// the evaluated list is turned around in place: no pair is needed, and a
// dotted tail is dropped
Value lspreverse(Value args, Value *temps) {
  Value x = evalown(basarg(args, 0), temps);
  if (!islist(x)) return x;
  Value back = NIL;
  while (islist(x)) {
    Value *cdr = lstcdrptr(x);
    Value next = *cdr;
    *cdr = back;
    back = x;
    x = next;
  }
  celfree(&x);
  return back;
}

// not and null
Value lspnot(Value args, Value *temps) { return truth(evalfirst(args, temps) == NIL); }

Value lspnumberp(Value args, Value *temps) {
  return truth(valtag(evalfirst(args, temps)) == NUMBER);
}

Value lspzerop(Value args, Value *temps) { return truth(evalfirst(args, temps) == mknum(0)); }

Value lsplocationp(Value args, Value *temps) {
  return truth(valtag(evalfirst(args, temps)) == LOC);
}

Value lspsymbolp(Value args, Value *temps) {
  return truth(valtag(evalfirst(args, temps)) == SYMBOL);
}

Value lspstringp(Value args, Value *temps) {
  return truth(valtag(evalfirst(args, temps)) == STRING);
}

Value lsplistp(Value args, Value *temps) {
  Value x = evalfirst(args, temps);
  return truth(islist(x) || x == NIL);
}

Value lspatom(Value args, Value *temps) { return truth(!islist(evalfirst(args, temps))); }

// tags that no value carries are named as the printer shows them
Value lsptypeof(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lsptypeof");
  int tag = valtag(v[0]);
  return symnew(tag <= LIST ? celtypename[tag] : "???");
}

Value lspeql(Value args, Value *temps) {
  Value a = eval(basarg(args, 0), temps);
  Value b = eval(basarg(args, 1), temps);
  return truth(a == b);
}

// stops at the first unequal neighbours; the arguments after them are
// never evaluated
Value lspequal(Value args, Value *temps) {
  if (!islist(args)) return TRUE;
  Value previous = eval(*lstcarptr(args), temps);
  for (args = *lstcdrptr(args); islist(args); args = *lstcdrptr(args)) {
    Value next = eval(*lstcarptr(args), temps);
    if (!celequal(previous, next)) return NIL;
    previous = next;
  }
  return TRUE;
}
