// eval.cpp - the evaluator. Every evaluation owns a temporaries list that
// collects what it creates; the result crosses to the caller as a copy.
#include "lisp/eval.h"

#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "lisp/args.h"
#include "lisp/printer.h"

int32_t Evaldepth = 0;
int32_t Evalmaxdepth = EVALMAXDEPTH;
Value (*Evalmsg)(Value selector, Value cls, Value args, Value *temps) = nullptr;
EvalQuick Evalquick[BASMAX];
bool Evalquicklists = true;

namespace {

FILE *traceout() { return lftslot(OUT)->stream; }

Value evalsymbol(Value form) {
  if (Lsptrc >= 3) {
    fputs("\033[32mSYM ", traceout());
    celprt(traceout(), form);
    fprintf(traceout(), ":%d = ", Lsplev);
  }
  Value *w = evalvar(valstr(form));
  Value v = w ? celdup(*w) : UNKNOWN;
  if (Lsptrc >= 3) {
    celprt(traceout(), v);
    fputs("\033[0m\n", traceout());
  }
  return v;
}

// the def data of a name: inline through the slot its string number
// remembers, by the general routines when that is not known or a location
// on the way is out of order
Value evaldefs(int32_t name) {
  if (const Value *d = hshquick(name)) {
    bool odd = false;
    const Value *w = lstquick<false>(Keydef, *d, &odd);
    if (!odd) return w ? *w : UNKNOWN;
  }
  return lstget(Keydef, hshget(name));
}

// The value word of the binding of a name visible now (nullptr when there
// is none), when its slot, its val entry and its binding are all reached
// inline, away from the span locations from lo on; these steps only read.
// false: the general routines must decide.
[[gnu::always_inline]] inline bool evalquickword(int32_t name, Value **word, int32_t lo = 0,
                                               uint32_t span = 0) {
  const Value *d = hshquick(name);
  if (!d) return false;
  bool odd = false;
  Value *b = lstquick<false>(Keyval, *d, &odd, lo, span);
  if (odd) return false;
  *word = b ? lstquick<true>(mknum(Lsplev), *b, &odd, lo, span) : nullptr;
  return !odd;
}

// the value of a name as evalquickword finds it
[[gnu::always_inline]] inline bool evalquickvar(int32_t name, Value *v, int32_t lo = 0,
                                              uint32_t span = 0) {
  Value *w;
  if (!evalquickword(name, &w, lo, span)) return false;
  *v = w ? *w : UNKNOWN;
  return true;
}

// A call of a builtin with a quick form, by the quick form. Evaluated one
// by one, each argument would register its value among the call's (empty)
// temporaries, a pair passed and the next taken, and the builtin's return
// would release them: when every such pair comes right after the last and
// is free and blank, and no name's lookup meets one of them, all that
// leaves is the rover moved on. false, with nothing changed, otherwise.
bool evalquickcall(EvalQuick quick, Value args, Value *result) {
  Value forms[EVALQUICKARGS];
  int n = 0;
  for (Value a = args; a != NIL; n++) {
    int32_t l;
    if (n == EVALQUICKARGS || !islist(a) || !lstquickpair(a, &l)) return false;
    forms[n] = Celarea[l];
    a = Celarea[l + 1];
  }
  if (!celquickrun(Celrover, 2 * n)) return false;
  int32_t at = 2 * ((Celrover >> 1) + 2 * n);  // the last of those pairs
  int32_t lo = Celrover + 2;
  uint32_t span = (uint32_t)(at + 2 - lo);
  Value vals[EVALQUICKARGS];
  for (int i = 0; i < n; i++) {
    Value x = forms[i];
    int t = valtag(x);
    if (t == LIST || t == STRING) return false;
    if (t == SYMBOL && !evalquickvar(valstr(x), &x, lo, span)) return false;
    if (celowns(x)) return false;
    vals[i] = x;
  }
  Value v = quick(vals, n);
  if (v == EMPTY) return false;
  Celrover = at;
  *result = v;
  return true;
}

// A name whose value is a tree of pairs only, evaluated: handed over
// without its first copy when celduppast can leave that copy out, the copy
// it makes registered in temps. false, with nothing changed, otherwise.
// w: the name's value word.
bool evalquicklist(const Value *w, Value *temps, Value *result) {
  Value copy;
  if (!Evalquicklists || !islist(*w) || !celduppast(*w, &copy)) return false;
  *result = lstpush(copy, temps) ? copy : UNKNOWN;
  return true;
}

Value evalcall(Value head, Value args, Value *local) {
  Value defs = evaldefs(valstr(head));
  if (!islist(defs)) return Evalmsg(head, NIL, args, local);
  Value def = *lstcarptr(defs);
  Value kind = islist(def) ? *lstcarptr(def) : UNKNOWN;
  Value data = islist(def) ? *lstcdrptr(def) : UNKNOWN;
  if (kind == Keystd && valtag(data) == NUMBER && valpay(data) >= 0 &&
      valpay(data) < Bascount) {
    EvalQuick quick = Evalquick[valpay(data)];
    Value v;
    if (quick && Lsptrc < 1 && *local == NIL && Evaldepth < Evalmaxdepth &&
        evalquickcall(quick, args, &v))
      return v;
    return Basfunc[valpay(data)](args, local);
  }
  if (kind == Keylam) return evallam(data, args, local);
  if (kind == Keymcr) return evalmcr(data, args, local);
  errshow("eval", "定義が不明", "undefined");
  return UNKNOWN;
}

Value evallist(Value form, Value *local) {
  if (Lsptrc >= 1) {
    fputs("\033[33mLST<", traceout());
    celprt(traceout(), form);
    fputs("\033[0m\n", traceout());
  }
  Value head = *lstcarptr(form);
  Value args = *lstcdrptr(form);
  Value v = UNKNOWN;
  if (isname(head)) v = evalcall(head, args, local);
  else errshow("eval", "定義名がシンボルでない", "wrong name");
  if (Lsptrc >= 2) {
    fputs("\033[31m   >", traceout());
    celprt(traceout(), v);
    fputs("\033[0m\n", traceout());
  }
  return v;
}

// a new list of copies of the values of the expressions, in order
Value evalall(Value args, Value *temps) {
  Value all = NIL;
  Value *tail = &all;
  for (; islist(args); args = *lstcdrptr(args)) {
    Value cell = lstcons(celdup(eval(*lstcarptr(args), temps)), NIL);
    if (cell == UNKNOWN) break;
    *tail = cell;
    tail = lstcdrptr(cell);
  }
  return all;
}

// Binds the parameters one level deeper than the caller. Each name takes
// the next argument, evaluated at the caller's level for a function, as it
// stands for a macro; other elements take none. A single name takes them all.
void evalparams(Value params, Value args, Value *temps, bool evaluate) {
  int16_t level = (int16_t)(Lsplev + 1);
  if (isname(params)) {
    evalbind(params, level, evaluate ? evalall(args, temps) : celdup(args));
    return;
  }
  for (Value p = params; islist(p); p = *lstcdrptr(p)) {
    Value name = *lstcarptr(p);
    if (!isname(name)) continue;
    Value a = first(args);
    args = after(args);
    evalbind(name, level, celdup(evaluate ? eval(a, temps) : a));
  }
}

}  // namespace

Value evalbody(Value body, Value *temps) {
  Value v = NIL;
  for (; islist(body); body = *lstcdrptr(body)) v = eval(*lstcarptr(body), temps);
  return v;
}

Value *evalvar(int32_t name) {
  Value *w;
  if (evalquickword(name, &w)) return w;
  Value bindings = lstget(Keyval, hshget(name));
  return lstlevptr(mknum(Lsplev), bindings);
}

void evalbind(Value name, int16_t level, Value v) {
  Value *bindings = nullptr;
  if (Value *d = hshquick(valstr(name))) {
    bool odd = false;
    bindings = lstquick<false>(Keyval, *d, &odd);
  }
  if (!bindings) bindings = lstslot(Keyval, hshdefptr(valstr(name)));
  Value *slot = lstlevset(mknum(level), bindings);
  if (celowns(*slot)) celfree(slot);
  *slot = v;
}

Value eval(Value form, Value *temps) {
  intpoll();
  // a constant or a name whose value owns nothing, with the pairs of its
  // hand-over found at once: nothing to copy, release or trace
  int tag = valtag(form);
  if (tag != LIST && tag != STRING && Evaldepth < Evalmaxdepth) {
    Value v = form;
    bool plain = tag != SYMBOL || (Lsptrc < 3 && evalquickvar(valstr(form), &v));
    if (plain && lsthandquick(v, temps)) return v;
  }
  if (Evaldepth >= Evalmaxdepth) {
    errshow("eval", "評価が深すぎる", "evaluation too deep");
    return UNKNOWN;
  }
  Evaldepth++;
  Value local = NIL;
  Value v;
  switch (valtag(form)) {
    case SYMBOL: {
      // untraced, as evalsymbol does it, with the value word found once
      Value *w;
      if (Lsptrc >= 3 || !evalquickword(valstr(form), &w)) {
        v = evalsymbol(form);
        break;
      }
      if (w && evalquicklist(w, temps, &v)) {
        Evaldepth--;
        return v;
      }
      v = w ? celdup(*w) : UNKNOWN;
      break;
    }
    case LIST:
      v = evallist(form, &local);
      break;
    default:
      v = celdup(form);
      break;
  }
  Value result = lsthand(v, &local, temps);
  Evaldepth--;
  return result;
}

Value evallam(Value data, Value args, Value *temps) {
  evalparams(first(data), args, temps, true);
  Lsplev++;
  Value v = evalbody(after(data), temps);
  Lsplev--;
  return v;
}

Value evalmcr(Value data, Value args, Value *temps) {
  evalparams(first(data), args, temps, false);
  Lsplev++;
  Value v = NIL;
  for (Value body = after(data); islist(body); body = *lstcdrptr(body)) {
    Value expansion = eval(*lstcarptr(body), temps);
    v = eval(expansion, temps);
  }
  Lsplev--;
  return v;
}

int16_t evalargs(Value out[8], Value args, Value *temps) {
  int16_t n = 0;
  for (; n < 8 && islist(args); n++, args = *lstcdrptr(args))
    out[n] = eval(*lstcarptr(args), temps);
  for (int16_t i = n; i < 8; i++) out[i] = NIL;
  return n;
}

Value *evalplace(Value place, Value *temps) {
  if (islist(place)) place = eval(place, temps);
  switch (valtag(place)) {
    case SYMBOL:
    case STRING:
      return evalvar(valstr(place));
    case NUMBER:
    case LOC: {
      int32_t n = valloc(place);
      return (n >= 0 && n < celwords()) ? celword(n) : nullptr;
    }
    default:
      return nullptr;
  }
}

Value evalloc(Value place, Value *temps) {
  Value *p = evalplace(place, temps);
  if (!p || p < celword(0) || p >= celword(0) + celwords()) return UNKNOWN;
  return mkval(LOC, (int32_t)(p - celword(0)));
}

Place evalhold(Value expr, Value *temps) {
  Value p = islist(expr) ? eval(expr, temps) : expr;
  if (islist(p)) return {nullptr, NIL};
  return {evalplace(p, temps), isname(p) ? p : NIL};
}

Value *evalnow(const Place &pl) {
  if (pl.name == NIL || !pl.word) return pl.word;
  Value bindings = lstget(Keyval, hshget(valstr(pl.name)));
  for (int32_t n = 0; islist(bindings) && n < celwords(); n++) {
    Value e = *lstcarptr(bindings);
    if (islist(e) && lstcdrptr(e) == pl.word) return pl.word;
    bindings = *lstcdrptr(bindings);
  }
  return evalvar(valstr(pl.name));
}
