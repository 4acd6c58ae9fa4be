// xltops.cpp - the XLT builtins: open and close a pair of tree files, put,
// get, cut and locate keys among the children of the current point, step
// through them in order, move the current point, dump one node.
//
// An XLT number is a NUMBER; one outside the table's range names no XLT
// (it is never cut to 16 bits, which would name another slot).
#include "xlt/xltops.h"

#include <cerrno>

#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "xlt/xlt.h"

namespace {

// Not basfew: the XLT builtins' English report has always read "too few
// patameters", and the manual quotes it so, where basfew prints "too few
// parameters" (xltopen alone reports through basfew, and prints that).
Value few(const char *routine) {
  errshow(routine, "引数が足りない", "too few patameters");
  return UNKNOWN;
}

Value notxlt(const char *routine) {
  errshow(routine, "ＸＬＴ番号でない", "to be XLT number");
  return UNKNOWN;
}

Value failed(const char *routine) {
  errshow(routine, "失敗した", "failed");
  return UNKNOWN;
}

// the XLT a NUMBER names; -1 for one past any slot
int16_t xltof(Value v) {
  int32_t p = valpay(v);
  return p < 0 || p >= Xltcsz ? -1 : (int16_t)p;
}

inline Value string(int32_t s) { return mkval(STRING, s); }

// xltget, xltcut and xltnode: an XLT number and a key text
bool keyargs(const char *routine, Value args, Value *temps, int16_t *x, int32_t *key, Value *err) {
  Value a[8];
  if (evalargs(a, args, temps) < 2) {
    *err = few(routine);
    return false;
  }
  if (!isnumber(a[0]) || !isname(a[1])) {
    *err = notxlt(routine);
    return false;
  }
  *x = xltof(a[0]);
  *key = valstr(a[1]);
  return true;
}

// xltleft and xltright: the largest or smallest key without a text, else
// the neighbour of the text
Value neighbour(const char *routine, Value args, Value *temps, char whole, char beside) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return few(routine);
  if (!isnumber(a[0])) return notxlt(routine);
  int16_t x = xltof(a[0]);
  int32_t s;
  if (a[1] == NIL)
    s = xltnbr(x, 0, whole);
  else if (isname(a[1]))
    s = xltnbr(x, valstr(a[1]), beside);
  else
    return NIL;
  return s < 0 ? NIL : string(s);
}

// one step of xltcur; the node reached, -1 after a failed move, or -2 for
// a value that moves nothing
int32_t curstep(int16_t x, Value step) {
  switch (valtag(step)) {
    case NIL: return xltmove(x, 0);
    case TRUE: return xltmove(x, -1);
    case NUMBER: return xltmove(x, valpay(step));
    case SYMBOL:
    case STRING: return xltdown(x, valstr(step));
    default: return -2;
  }
}

}  // namespace

Value lspxltopen(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return basfew("lspxltopen");
  if (!isname(a[0])) {
    errshow("lspxltopen", "ＸＬＴ名が文字列でない", "XLT name to be string");
    return UNKNOWN;
  }
  int32_t second = isname(a[1]) ? valstr(a[1]) : -1;
  errno = 0;  // a failure the system gave a reason for keeps it
  int16_t n = xltopn(valstr(a[0]), second);
  if (n < 0) {
    int err = errno;
    errshow("lspxltopen", "ＸＬＴがオープンできない", "XLT can't open");
    errreason(err);
    return UNKNOWN;
  }
  return mknum(n);
}

Value lspxltclose(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return few("lspxltclose");
  if (!isnumber(a[0])) return notxlt("lspxltclose");
  if (xltcls(xltof(a[0])) < 0) return failed("lspxltclose");
  return a[0];
}

Value lspxltdump(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 2) return few("lspxltdump");
  if (!isnumber(a[0]) || !isnumber(a[1])) return notxlt("lspxltdump");
  if (xltdmp(xltof(a[0]), valpay(a[1])) < 0) return failed("lspxltdump");
  return a[1];
}

Value lspxltput(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 3) return few("lspxltput");
  if (!isnumber(a[0]) || !isname(a[1]) || !isname(a[2])) return notxlt("lspxltput");
  int16_t n = xltput(xltof(a[0]), valstr(a[1]), valstr(a[2]));
  if (n < 0) return failed("lspxltput");
  return mknum(n);
}

Value lspxltget(Value args, Value *temps) {
  int16_t x;
  int32_t key;
  Value err;
  if (!keyargs("lspxltget", args, temps, &x, &key, &err)) return err;
  int32_t s = xltdat(x, key);
  return s < 0 ? NIL : string(s);
}

Value lspxltcut(Value args, Value *temps) {
  int16_t x;
  int32_t key;
  Value err;
  if (!keyargs("lspxltcut", args, temps, &x, &key, &err)) return err;
  int32_t s = xltdel(x, key);
  return s < 0 ? NIL : string(s);
}

Value lspxltnode(Value args, Value *temps) {
  int16_t x;
  int32_t key;
  Value err;
  if (!keyargs("lspxltnode", args, temps, &x, &key, &err)) return err;
  int16_t n = xltfnd(x, key);
  return n < 0 ? NIL : mknum(n);
}

Value lspxltleft(Value args, Value *temps) { return neighbour("lspxltleft", args, temps, 'R', 'l'); }

Value lspxltright(Value args, Value *temps) {
  return neighbour("lspxltright", args, temps, 'L', 'r');
}

// The result starts as the current point (-1 for a number that names no
// slot) and follows each step applied; a list applies its elements in
// order, skipping those that move nothing.
Value lspxltcur(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return few("lspxltcur");
  if (!isnumber(a[0])) return notxlt("lspxltcur");
  int16_t x = xltof(a[0]);
  XltSlot *s = xltslot(x);
  int32_t result = s ? s->cur : -1;
  if (!islist(a[1])) {
    int32_t r = curstep(x, a[1]);
    return mknum(r == -2 ? result : r);
  }
  int32_t bound = celwords();
  for (Value l = a[1]; islist(l) && bound-- > 0; l = *lstcdrptr(l)) {
    int32_t r = curstep(x, *lstcarptr(l));
    if (r != -2) result = r;
  }
  return mknum(result);
}
