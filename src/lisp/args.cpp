// args.cpp - what every builtin does with its argument list.
#include <cstdio>
#include <cstring>

#include "lisp/args.h"
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"

void (*Basfile)(FILE *f, bool logged, const char *name) = nullptr;

// For (A B), i = 1 steps once and gives B; i = 2 runs off the end and gives NIL, just as an
// argument that is itself NIL would.
Value basarg(Value args, int i) {
  for (; i > 0 && islist(args); i--) args = *lstcdrptr(args);
  return islist(args) ? *lstcarptr(args) : NIL;
}

Value basrest(Value args, int i) {
  for (; i > 0 && islist(args); i--) args = *lstcdrptr(args);
  return islist(args) ? args : NIL;
}

void basfilename(Value name, Value ext, char *out, size_t size) {
  char n[64], e[64];
  basnametext(name, n, sizeof n);
  // A failed call has left e empty, so the default always fits.
  if (!basnametext(ext, e, sizeof e)) strcpy(e, "TAV");
  snprintf(out, size, "%s.%s", n, e);
}

bool basmarker(Value v) { return islist(v) && *lstcarptr(v) == NIL; }

bool basnametext(Value v, char *buf, int size) {
  if (size > 0) buf[0] = 0;
  // The size test must precede nstgcs, which needs room in buf.
  if (!isname(v) || size <= 0 || !nstused(valstr(v))) return false;
  nstgcs(valstr(v), buf, size);
  return true;
}

// Returning the value lets a builtin report and leave in one statement.
Value basfew(const char *routine) {
  errshow(routine, "引数が足りない", "too few parameters");
  return UNKNOWN;
}

Value basrange(const char *routine) {
  errshow(routine, "領域が正しくない", "error range");
  return UNKNOWN;
}

Value basbadarg(const char *routine, const char *english) {
  errshow(routine, "引数が正しくない", english);
  return UNKNOWN;
}
