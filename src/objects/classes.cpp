// classes.cpp - classes with slots and super-classes, instances, methods
// named by selector and classes, and the dispatch of messages.
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "objects/objects.h"

Value Syminit = EMPTY;

namespace {

// a list reached through locations may be circular: no walk takes more
// steps than the area has pairs
inline int32_t maxsteps() { return celwords() / 2; }

Value report(const char *routine, const char *japanese, const char *english) {
  errshow(routine, japanese, english);
  return UNKNOWN;
}

// The value is registered among the temporaries, so that it goes when the
// evaluation ends; false when no pair was left for that (v is then gone).
bool keep(Value v, Value *temps) { return lstpush(v, temps) != nullptr; }

// The class records of a name, newest first: UNKNOWN when the name never
// had a record, NIL when cutclass took them all.
Value records(Value name) { return lstget(Keycls, hshget(valstr(name))); }

// ---- composed names -------------------------------------------------------

// A method name being built: texts are cut to the buffer, never beyond it.
struct Name {
  char text[256];
  int32_t len = 0;

  void add(const void *bytes, int32_t n) {
    int32_t room = (int32_t)sizeof text - 1 - len;
    if (n > room) n = room;
    if (n <= 0) return;
    memcpy(text + len, bytes, (size_t)n);
    len += n;
  }
  void add(const char *s) { add(s, (int32_t)strlen(s)); }
  void addname(Value v) {
    int32_t s = valstr(v);
    const uint8_t *p = nstptr(s);
    if (p) add(p, nstlen(s));
  }
};

// the definition list of a composed name; NIL when the name is unknown.
// The string made for the lookup goes again at once.
Value namedefs(const Name &n) {
  int32_t s = nstmakelen(n.text, n.len);
  if (!s) return NIL;
  Value defs = hshget(s);
  nstfree(s);
  return defs;
}

// ---- dispatch -------------------------------------------------------------

// The class an instance word names, the car of the list it holds: 0 with
// *cls set, or the number of the failure (2 not a list, 3 car not a name).
int classof(const Value *word, Value *cls) {
  if (!islist(*word)) return 2;
  Value car = *lstcarptr(*word);
  if (!isname(car)) return 3;
  *cls = car;
  return 0;
}

// the word an argument expression designates, for finding its class
Value *argword(Value expr, Value *temps) { return evalplace(expr, temps); }

// The method the selector names for a class and the classes of the instance
// arguments after the receiver (args NIL: the class alone): its data
// (parameters . body), or UNKNOWN. *widened tells whether an argument added
// a class to the name.
Value evalfind(Value selector, Value cls, Value args, Value *temps, bool *widened) {
  Name n;
  n.addname(selector);
  n.add("$$");
  n.addname(cls);
  *widened = false;
  Value rest = after(args);
  for (int32_t i = 0; islist(rest) && i < maxsteps(); i++, rest = *lstcdrptr(rest)) {
    Value *w = argword(*lstcarptr(rest), temps);
    Value c;
    if (w && classof(w, &c) == 0) {
      n.add("$");
      n.addname(c);
      *widened = true;
    }
  }
  Value defs = lstget(Keydef, namedefs(n));
  Value def = first(defs);
  if (!islist(def) || *lstcarptr(def) != Keymth) return UNKNOWN;
  return *lstcdrptr(def);
}

// The binding of one argument to a typed parameter: a number or location
// stays as written, anything else gives the location of the word it
// designates, or UNKNOWN.
Value locarg(Value expr, Value *temps) {
  int t = valtag(expr);
  if (t == NUMBER || t == LOC) return expr;
  return wordloc(evalplace(expr, temps));
}

// Applies a method: each parameter takes the next argument expression, the
// receiver first; the body runs one level deeper.
Value evalmth(Value data, Value args, Value *temps) {
  int16_t level = (int16_t)(Lsplev + 1);
  Value params = first(data);
  for (int32_t i = 0; islist(params) && i < maxsteps(); i++, params = *lstcdrptr(params)) {
    Value p = *lstcarptr(params);
    Value a = first(args);
    args = after(args);
    if (isname(p)) {
      evalbind(p, level, celdup(eval(a, temps)));
    } else if (islist(p) && isname(*lstcarptr(p))) {
      Value loc = locarg(a, temps);
      evalbind(*lstcarptr(p), level, loc);
    }  // any other parameter takes its argument and binds nothing
  }
  Lsplev++;
  Value v = evalbody(after(data), temps);
  Lsplev--;
  return v;
}

// One class on the way of a dispatch, from the receiver's class up through
// the super-classes: a class met again on its own way is a cycle.
struct Way {
  Value cls;
  const Way *up;
};

bool onway(Value cls, const Way *way) {
  for (; way; way = way->up)
    if (nsteq(valstr(cls), valstr(way->cls))) return true;
  return false;
}

// "wrong procedure (n)", with the message written on ERR in readable form
Value wrongprocedure(int n, Value selector, Value args) {
  static const char *const japanese[3] = {"手続きが正しくない (1)", "手続きが正しくない (2)",
                                          "手続きが正しくない (3)"};
  static const char *const english[3] = {"wrong procedure (1)", "wrong procedure (2)",
                                         "wrong procedure (3)"};
  errshow("evalmsg", japanese[n - 1], english[n - 1]);
  FILE *f = lftslot(ERR)->stream;
  if (f) {
    fputs("M=", f);
    celprt(f, selector);
    fputs(" A=", f);
    celprt(f, args);
    fputc('\n', f);
  }
  return UNKNOWN;
}

Value dispatch(Value selector, Value cls, Value args, Value *temps, const Way *way);

// The message sent to each super-class of the class in order; the value of
// the last. The list is a copy: a method may redefine or cut the class.
Value tosupers(Value selector, Value supers, Value args, Value *temps, const Way *way) {
  Value copy = celdup(supers);
  if (!keep(copy, temps)) return UNKNOWN;
  Value v = NIL;
  for (int32_t i = 0; islist(copy) && i < maxsteps(); i++, copy = *lstcdrptr(copy)) {
    Value s = *lstcarptr(copy);
    if (isname(s)) v = dispatch(selector, s, args, temps, way);  // others name no class
  }
  return v;
}

// A message to a class: its own method, else its super-classes in order,
// else the method of the receiver's class alone.
Value dispatch(Value selector, Value cls, Value args, Value *temps, const Way *way) {
  intpoll();
  if (onway(cls, way)) {
    errshow("evalmsg", "クラスが循環している", "cyclic super class");
    return NIL;
  }
  Way here{cls, way};
  bool widened;
  Value m = evalfind(selector, cls, args, temps, &widened);
  if (m != UNKNOWN) return evalmth(m, args, temps);
  // a class that never had a record reports twice here, and goes on
  Value supers = lstcar(lstcar(records(cls)));
  if (islist(supers)) return tosupers(selector, supers, args, temps, &here);
  if (widened) m = evalfind(selector, cls, NIL, temps, &widened);
  return m != UNKNOWN ? evalmth(m, args, temps) : NIL;
}

// the cls entry's data word of a name, or nullptr when it has none
Value *recordsword(Value name) {
  if (!islist(lstassoc(Keycls, hshget(valstr(name))))) return nullptr;
  Value *e = lstassocptr(Keycls, hshdefptr(valstr(name)));
  return e ? lstcdrptr(*e) : nullptr;
}

// Copies of the slots of a class's newest record, in their order, put in
// front of *tail's list; the tail moves past them.
bool inherit(Value super, Value **tail) {
  if (!isname(super)) return true;  // names no class: adds nothing
  Value slots = lstcdr(lstcar(records(super)));
  for (int32_t i = 0; islist(slots) && i < maxsteps(); i++, slots = *lstcdrptr(slots)) {
    // linked in by hand: a failed lstcons would release what it was given
    Value cell = lstcons(celdup(*lstcarptr(slots)), NIL);
    if (cell == UNKNOWN) return false;
    *lstcdrptr(cell) = **tail;
    **tail = cell;
    *tail = lstcdrptr(cell);
  }
  return true;
}

}  // namespace

// The method is stored under selector$$class1$class2...: a "$" and the class
// of each typed parameter follow the selector's "$".
Value lspdefmethod(Value args, Value *) {
  Value selector = first(args);
  if (!isname(selector)) return report("lspdefmethod", "引数が正しくない", "wrong parameter");
  Name n;
  n.addname(selector);
  n.add("$");
  Value params = first(after(args));
  for (int32_t i = 0; islist(params) && i < maxsteps(); i++, params = *lstcdrptr(params)) {
    Value c = first(after(*lstcarptr(params)));  // the class of (name class ...)
    if (!isname(c)) continue;
    n.add("$");
    n.addname(c);
  }
  int32_t s = nstmakelen(n.text, n.len);
  if (!s) return UNKNOWN;  // no string left: already reported
  Value name = mkval(SYMBOL, s);
  Value def = lstcons(Keymth, celdup(after(args)));
  if (def == UNKNOWN) {
    celfree(&name);
    return UNKNOWN;
  }
  if (!lstpush(def, lstslot(Keydef, hshdefptr(s)))) {
    celfree(&name);
    return UNKNOWN;
  }
  return name;
}

// The record is (supers . slots): the slots of each super-class's newest
// record in the order of the supers, then the class's own.
Value lspdefclass(Value args, Value *) {
  if (!islist(args)) return report("lspdefclass", "クラス名がない", "need class name");
  Value name = *lstcarptr(args);
  if (!isname(name)) return report("lspdefclass", "クラス名が正しくない", "wrong class name");
  Value rest = *lstcdrptr(args);
  if (!islist(rest))
    return report("lspdefclass", "スーパークラスリストがない", "need super class list");
  Value supers = *lstcarptr(rest);
  Value slots = celdup(first(*lstcdrptr(rest)));
  // the inherited slots go in front of the own ones, in the supers' order
  Value inherited = slots;
  Value *tail = &inherited;
  bool ok = true;
  for (int32_t i = 0; ok && islist(supers) && i < maxsteps(); i++, supers = *lstcdrptr(supers))
    ok = inherit(*lstcarptr(supers), &tail);
  if (!ok) {
    celfree(&inherited);
    return UNKNOWN;
  }
  Value record = lstcons(celdup(*lstcarptr(rest)), inherited);
  if (record == UNKNOWN) return UNKNOWN;  // lstcons gave both back
  Value copy = celdup(record);
  if (!lstpush(copy, lstslot(Keycls, hshdefptr(valstr(name))))) {
    celfree(&record);
    return UNKNOWN;
  }
  return record;
}

Value lspgetclass(Value args, Value *temps) {
  Value name = eval(first(args), temps);
  if (!isname(name)) return report("lspgetclass", "引数が正しくない", "error parameter");
  Value recs = records(name);
  return islist(recs) ? celdup(*lstcarptr(recs)) : NIL;
}

// The newest record is unlinked and handed out as it is: the caller gets
// what a copy would have given, and the entry no longer holds it.
Value lspcutclass(Value args, Value *temps) {
  Value name = eval(first(args), temps);
  if (!isname(name)) return report("lspcutclass", "引数が正しくない", "error parameter");
  Value *recs = recordsword(name);
  if (!recs || !islist(*recs)) return NIL;
  Value spine = *recs;
  Value record = *lstcarptr(spine);
  *recs = *lstcdrptr(spine);
  *lstcarptr(spine) = NIL;
  *lstcdrptr(spine) = NIL;
  celfree(&spine);
  return record;
}

// The instance (class supers . slots) is held in the car of a pair of its
// own while init runs, so that the init method reaches it through a location.
Value lspmakeinstance(Value args, Value *temps) {
  Value name = eval(first(args), temps);
  if (!isname(name)) return report("lspmakeinstance", "引数が正しくない", "error parameter");
  Value recs = records(name);
  if (!islist(recs)) return NIL;
  Value cls = mkval(SYMBOL, nstdup(valstr(name)));
  Value instance = lstcons(cls, celdup(*lstcarptr(recs)));
  if (instance == UNKNOWN) return UNKNOWN;
  Value holder = lstcons(instance, NIL);
  if (holder == UNKNOWN || !keep(holder, temps)) return UNKNOWN;
  Value loc = mkval(LOC, valloc(holder));
  Value form = lstcons(celdup(Syminit), lstcons(loc, NIL));
  if (form == UNKNOWN || !keep(form, temps)) return UNKNOWN;
  eval(form, temps);
  // taken out of its holder, which the temporaries release empty
  Value *w = lstcarptr(holder);
  Value v = *w;
  *w = NIL;
  return v;
}

Value lspslotvalue(Value args, Value *temps) {
  if (!islist(args)) return report("lspslotvalue", "インスタンスがない", "need instance");
  Value expr = *lstcarptr(args);
  Value p = islist(expr) ? eval(expr, temps) : expr;
  Value *word = islist(p) ? nullptr : evalplace(p, temps);
  Value rest = *lstcdrptr(args);
  if (!islist(rest)) return report("lspslotvalue", "スロット名がない", "need slot name");
  Value slot = eval(*lstcarptr(rest), temps);
  if (!isname(slot)) return report("lspslotvalue", "スロット名が正しくない", "wrong name");
  // the name's evaluation may have moved the binding the word was found in
  if (isname(p)) word = evalvar(valstr(p));
  if (!word) return NIL;  // designates no place: nothing to read
  Value slots = lstcdr(lstcdr(*word));
  for (int32_t i = 0; islist(slots) && i < maxsteps(); i++, slots = *lstcdrptr(slots)) {
    Value s = *lstcarptr(slots);
    if (islist(s) && celequal(*lstcarptr(s), slot)) return wordloc(lstcdrptr(s));
  }
  return NIL;
}

Value lspsend(Value args, Value *temps) {
  if (!islist(args)) return report("lspsend", "インスタンスがない", "need instance");
  Value rest = *lstcdrptr(args);
  if (!islist(rest)) return report("lspsend", "メッセージがない", "need message");
  Value selector = *lstcarptr(rest);
  if (!isname(selector)) return report("lspsend", "メッセージが正しくない", "wrong message");
  Value receiver = *lstcarptr(args);
  Value margs = lstcons(celdup(receiver), celdup(*lstcdrptr(rest)));
  if (margs == UNKNOWN || !keep(margs, temps)) return UNKNOWN;
  // a receiver that designates nothing gives no class: dispatch reports it
  Value *word = evalplace(receiver, temps);
  Value cls = word ? lstcar(*word) : UNKNOWN;
  if (isname(cls)) {
    cls = celdup(cls);  // the method may change the instance it came from
    if (!keep(cls, temps)) return UNKNOWN;
  }
  return evalmsg(selector, cls, margs, temps);
}

void objini() {
  Syminit = mkval(SYMBOL, nstmake("init"));
  Evalmsg = evalmsg;
}

// A message: the class given, or that of the instance the receiver
// expression designates; then the method of the class, of its super-classes
// or of the class alone.
Value evalmsg(Value selector, Value cls, Value args, Value *temps) {
  if (!isname(cls)) {
    Value *w = argword(first(args), temps);
    if (!w) return wrongprocedure(1, selector, args);
    int bad = classof(w, &cls);
    if (bad) return wrongprocedure(bad, selector, args);
    cls = celdup(cls);  // the method may change the instance it came from
    if (!keep(cls, temps)) return UNKNOWN;
  }
  return dispatch(selector, cls, args, temps, nullptr);
}
