// script.cpp - what a script sees of the process that runs it: its
// arguments and the environment's variables, as strings.
#include <cstdlib>
#include <cstring>

#include "core/cells.h"
#include "core/strings.h"
#include "host/console.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

const char *const *Sysargs = nullptr;
int Sysnargs = 0;

namespace {

// a text from outside (the terminal's code) as a new string; UNKNOWN when
// no string number is free
Value outsidetext(const char *text) {
  char buf[8192];
  conoutside(text, buf, sizeof buf);
  int32_t s = nstmake(buf);
  return s ? mkval(STRING, s) : UNKNOWN;
}

}  // namespace

Value lspargv(Value, Value *) {
  Value all = NIL;
  for (int i = Sysnargs - 1; i >= 0; i--) {
    Value s = outsidetext(Sysargs[i]);
    if (s == UNKNOWN) break;
    Value l = lstcons(s, all);
    if (l == UNKNOWN) {
      celfree(&s);
      break;
    }
    all = l;
  }
  return all;
}

Value lspgetenv(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lspgetenv");
  char name[512], utf8[1024];
  if (!basnametext(v[0], name, sizeof name)) return basbadarg("lspgetenv", "to be string");
  const char *key = name;
  if (conmode() == CONUTF8) {
    size_t n = consjistoutf8(name, strlen(name), utf8, sizeof utf8 - 1);
    utf8[n] = 0;
    key = utf8;
  }
  const char *value = getenv(key);
  return value ? outsidetext(value) : NIL;
}
