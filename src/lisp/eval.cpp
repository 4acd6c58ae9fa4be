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
#include "lisp/evalpriv.h"
#include "lisp/printer.h"

int32_t Evaldepth = 0;
int32_t Evalmaxdepth = EVALMAXDEPTH;
Value (*Evalmsg)(Value selector, Value cls, Value args, Value *temps) = nullptr;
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
    Value *w;
    Quick q = lstgetquick(Keydef, *d, NOWINDOW, &w);
    if (q != QDECLINED) return q == QDONE ? *w : UNKNOWN;
  }
  return lstget(Keydef, hshget(name));
}

Value evalcall(Value head, Value args, Value *local) {
  Value defs = evaldefs(valstr(head));
  if (!islist(defs)) return Evalmsg(head, NIL, args, local);
  Value def = *lstcarptr(defs);
  Value kind = islist(def) ? *lstcarptr(def) : UNKNOWN;
  Value data = islist(def) ? *lstcdrptr(def) : UNKNOWN;
  if (kind == Keystd && valtag(data) == NUMBER && valpay(data) >= 0 &&
      valpay(data) < Bascount) {
    const Builtin &b = Bastable[valpay(data)];
    Value v;
    if (b.quick && Lsptrc < 1 && *local == NIL && Evaldepth < Evalmaxdepth &&
        evalbuiltinquick(b.quick, args, &v) == QDONE)
      return v;
    return b.handler(args, local);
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

// A name's value, its binding looked up once: a value that owns nothing as
// it is, any other a copy, which eval hands over. A tree of pairs is
// handed over here instead by the one-copy hand-over where that can be
// done: then true, and *v is the result.
[[gnu::always_inline]] inline bool evalname(Value form, Value *temps, Value *v) {
  Value *w;
  Quick q = Lsptrc >= 3 ? QDECLINED : evalvarquick(valstr(form), NOWINDOW, &w);
  if (q == QDECLINED) {
    *v = evalsymbol(form);
    return false;
  }
  *v = q == QDONE ? *w : UNKNOWN;
  if (!celowns(*v)) return false;
  if (Evalquicklists && islist(*v) && lsthandlistquick(*w, temps, v) == QDONE) return true;
  *v = celdup(*w);
  return false;
}

}  // namespace

Value evalbody(Value body, Value *temps) {
  Value v = NIL;
  for (; islist(body); body = *lstcdrptr(body)) v = eval(*lstcarptr(body), temps);
  return v;
}

Value *evalvar(int32_t name) {
  Value *w;
  switch (evalvarquick(name, NOWINDOW, &w)) {
    case QDONE: return w;
    case QABSENT: return nullptr;
    case QDECLINED: break;
  }
  Value bindings = lstget(Keyval, hshget(name));
  return lstlevptr(mknum(Lsplev), bindings);
}

void evalbind(Value name, int16_t level, Value v) {
  Value *bindings = nullptr;
  if (Value *d = hshquick(valstr(name))) {
    Value *w;
    if (lstgetquick(Keyval, *d, NOWINDOW, &w) == QDONE) bindings = w;
  }
  if (!bindings) bindings = lstslot(Keyval, hshdefptr(valstr(name)));
  Value *slot = lstlevset(mknum(level), bindings);
  if (celowns(*slot)) celfree(slot);
  *slot = v;
}

Value eval(Value form, Value *temps) {
  intpoll();
  if (Evaldepth >= Evalmaxdepth) {
    errshow("eval", "評価が深すぎる", "evaluation too deep");
    return UNKNOWN;
  }
  // the value, then its hand-over: what a call made is registered in its
  // own temporaries, released as the value crosses to the caller's
  Value local = NIL, v;
  bool call = false;
  switch (valtag(form)) {
    case LIST:
      call = true;
      Evaldepth++;
      try {
        v = evallist(form, &local);
      } catch (Interrupt &) {
        // what the abandoned call made goes back; what it bound stays
        celfree(&local);
        throw;
      }
      break;
    case SYMBOL:
      if (evalname(form, temps, &v)) return v;
      break;
    default:  // a constant
      v = celdup(form);
      break;
  }
  Value result;
  if (lsthandquick(v, &local, temps, &result) == QDECLINED) result = lsthand(v, &local, temps);
  if (call) Evaldepth--;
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
