// evalpriv.h - the evaluator's own inline steps: a name's value word found
// without the general lookup, and a builtin's quick call; eval.cpp's half.
//
// Each is the twin of a general routine (evalvar, the builtin's handler)
// and must answer as it does, word for word: a step that declines changes
// nothing. They live here, not in eval.cpp, so the tests that run both
// twins and compare every word can reach them; inline, so that eval.cpp
// takes them into its own frames as before.
#pragma once

#include "core/cellquick.h"
#include "core/cells.h"
#include "core/symbols.h"
#include "lisp/eval.h"

// internal to each file that takes them in, as they were in eval.cpp alone
namespace {

// evalvar's attempt: the value word of the binding of a name visible now
// (QABSENT when there is none), when its slot, its val entry and its binding
// are all reached inline, away from the window; it only reads
[[gnu::always_inline]] inline Quick evalvarquick(int32_t name, PairWindow window, Value **word) {
  const Value *d = hshquick(name);
  if (!d) return QDECLINED;
  Value *b;
  Quick q = lstgetquick(Keyval, *d, window, &b);
  if (q != QDONE) return q;
  return lstlevptrquick(mknum(Lsplev), *b, window, word);
}

// A call of a builtin by its quick form, the handler's attempt. Evaluated
// one by one, each argument would register its value among the call's
// (empty) temporaries, a pair passed and the next taken, and the builtin's
// return would release them: when every such pair comes right after the
// last and is free and blank, and no name's lookup meets one of them, all
// that leaves is the rover moved on.
Quick evalbuiltinquick(EvalQuick quick, Value args, Value *result) {
  Value forms[EVALQUICKARGS];
  int n = 0;
  for (Value a = args; a != NIL; n++) {
    int32_t l;
    if (n == EVALQUICKARGS || !islist(a) || !lstpairok(a, &l)) return QDECLINED;
    forms[n] = Celarea[l];
    a = Celarea[l + 1];
  }
  if (!celblankrunquick(Celrover, 2 * n)) return QDECLINED;
  int32_t at = 2 * ((Celrover >> 1) + 2 * n);  // the last of those pairs
  PairWindow window{Celrover + 2, (uint32_t)(at - Celrover)};
  Value vals[EVALQUICKARGS];
  for (int i = 0; i < n; i++) {
    Value x = forms[i];
    int t = valtag(x);
    if (t == LIST || t == STRING) return QDECLINED;
    if (t == SYMBOL) {
      Value *w;
      Quick q = evalvarquick(valstr(x), window, &w);
      if (q == QDECLINED) return QDECLINED;
      x = q == QDONE ? *w : UNKNOWN;
    }
    if (celowns(x)) return QDECLINED;
    vals[i] = x;
  }
  Value v = quick(vals, n);
  if (v == EMPTY) return QDECLINED;
  Celrover = at;
  *result = v;
  return QDONE;
}

}  // namespace
