// strops.cpp - the string builtins: lengths, joins, searches, parts,
// character codes and texts read as expressions.
//
// A symbol stands for its name wherever a text is wanted, and every text
// made here is a new string number owned by the caller's temporaries.
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "text/text.h"

namespace {

// strtoe and strfre work in a text of this size; strfrc collects this many
// codes at most and ignores the rest
enum { STRSCRATCH = 1280, STRCODES = 256 };

inline Value newstring(int32_t s) { return mkval(STRING, s); }

void notstring(const char *routine) { errshow(routine, "文字列でない", "to be string"); }

// The scratch texts live in frames of their own, entered only after the
// arguments are evaluated: a strtoe nested in an argument never holds two
// of them on the stack at once.
__attribute__((noinline)) Value readfirst(int32_t s) {
  char buf[STRSCRATCH];
  if (nstgcs(s, buf, STRSCRATCH) < 0) buf[0] = 0;
  char *pos = buf;
  int16_t depth = 0;
  // a text holding no expression gives the reader's end-of-line marker, as
  // reading the text at the top level does
  return dec(&pos, &depth);
}

__attribute__((noinline)) Value rendered(Value v) {
  char buf[STRSCRATCH];
  celstr(v, buf, STRSCRATCH);
  return newstring(nstmake(buf));
}

}  // namespace

Value lspstrlen(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return basfew("lspstrlen");
  if (!isname(a[0])) {
    notstring("lspstrlen");
    return UNKNOWN;
  }
  return mknum(nstlen(valstr(a[0])));
}

// each partial join goes to the temporaries as soon as a longer one replaces
// it, so only the final text is handed back
Value lspstrcat(Value args, Value *temps) {
  int32_t s = nstmake("");
  for (; islist(args); args = *lstcdrptr(args)) {
    Value v = eval(*lstcarptr(args), temps);
    if (!isname(v)) continue;
    lstpush(newstring(s), temps);
    s = nstcat(s, valstr(v));
  }
  return newstring(s);
}

Value lspstrstr(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 2) {
    errshow("lspstrstr", "引き数が足りない", "too few string");
    return UNKNOWN;
  }
  if (!isname(a[0]) || !isname(a[1])) {
    notstring("lspstrstr");
    return UNKNOWN;
  }
  int32_t start = valtag(a[2]) == NUMBER ? valpay(a[2]) : 0;
  int32_t r = nstfind(valstr(a[0]), valstr(a[1]), start);
  return r < 0 ? NIL : mknum(r);
}

Value lspstrmid(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 2) return basfew("lspstrmid");
  if (!isname(a[0]) || (valtag(a[1]) != NUMBER && valtag(a[1]) != LOC)) {
    errshow("lspstrmid", "型が違う", "wrong type");
    return UNKNOWN;
  }
  int32_t count = valtag(a[2]) == NUMBER ? valpay(a[2]) : -1;
  return newstring(nstmid(valstr(a[0]), valpay(a[1]), count));
}

Value lspstrtoc(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return basfew("lspstrtoc");
  if (!isname(a[0])) {
    notstring("lspstrtoc");
    return UNKNOWN;
  }
  int32_t index = valtag(a[1]) == NUMBER ? valpay(a[1]) : 0;
  int32_t s = valstr(a[0]);
  if (nstlen(s) <= index) return NIL;
  return mknum(nstchr(s, index));
}

Value lspstrfrc(Value args, Value *temps) {
  uint8_t codes[STRCODES];
  int32_t n = 0;
  for (; islist(args); args = *lstcdrptr(args)) {
    Value v = eval(*lstcarptr(args), temps);
    if (isnumloc(v) && n < STRCODES)
      codes[n++] = (uint8_t)(valpay(v) & 0xFF);
  }
  return newstring(nstmakelen(codes, n));
}

// only the first expression of the text is read; one left open goes on
// reading the current input, as a line typed at the prompt would
Value lspstrtoe(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1 || !isname(a[0])) return UNKNOWN;
  return readfirst(valstr(a[0]));
}

Value lspstrfre(Value args, Value *temps) {
  Value a[8];
  if (evalargs(a, args, temps) < 1) return UNKNOWN;
  return rendered(a[0]);
}
