// arith.cpp - numbers: integer and real arithmetic through reals, with
// whole results below 1.3e8 as NUMBER and every other result as its text.
#include <cmath>

#include "core/cells.h"
#include "core/reals.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

namespace {

// A value as a real. NUMBER is by far the common case and skips the call;
// everything else reads as celtoreal says (texts by "%lG", the rest 0).
inline double real(Value v) {
  return valtag(v) == NUMBER ? (double)valpay(v) : celtoreal(v);
}

// a whole result below 1.3e8 as its NUMBER, EMPTY for any other; NaN and
// the infinities fail both bounds
inline Value whole(double x) {
  if (x > -130000000.0 && x < 130000000.0) {
    int32_t i = (int32_t)x;
    if ((double)i == x) return mknum(i);
  }
  return EMPTY;
}

// whole for an exact integer: a NUMBER payload is below 2^27, so the sums
// and differences of the quick forms' few arguments are exact in 64 bits,
// as they are in a double
inline Value wholeint(int64_t x) {
  return x > -130000000 && x < 130000000 ? mknum((int32_t)x) : EMPTY;
}

// celfromreal, with the whole small results (every integer sum, difference
// and product that fits) made here without its remainder
inline Value number(double x) {
  Value n = whole(x);
  return n != EMPTY ? n : celfromreal(x);
}

// the value of the first argument expression (NIL when there is none)
inline double realarg(Value args, Value *temps) { return real(eval(first(args), temps)); }

Value counterror(const char *routine) {
  errshow(routine, "引数の個数が違う", "wrong number of parameters");
  return UNKNOWN;
}

// floor and round: one argument x, or two x and y standing for x / y
bool quotient(Value args, Value *temps, const char *routine, double *x) {
  Value v[8];
  int16_t n = evalargs(v, args, temps);
  if (n != 1 && n != 2) {
    counterror(routine);
    return false;
  }
  *x = n == 1 ? real(v[0]) : real(v[0]) / real(v[1]);
  return true;
}

// The low 16 bits of floor(x) as a signed number. fmod is exact, so this
// is the two's-complement residue even where no integer type holds floor(x);
// NaN and the infinities have no residue and count as 0.
int16_t low16(double x) {
  double m = std::fmod(std::floor(x), 65536.0);
  if (m != m) return 0;
  return (int16_t)(uint16_t)((int32_t)m & 0xFFFF);
}

// The generator behind rand: a linear congruence from the fixed seed 1,
// yielding 15 bits of its upper half per step. Never reseeded, so every run
// draws the same sequence.
uint32_t Randnext = 1;

int randnext() {
  Randnext = Randnext * 1103515245u + 12345u;
  return (int)((Randnext / 65536u) % 32768u);
}

// ---- comparisons ------------------------------------------------------------

enum Rel { LT, LE, EQ, GE, GT, NE };

template <Rel R, typename T>
inline bool holds(T c, T d) {
  if constexpr (R == LT) return c < d;
  if constexpr (R == LE) return c <= d;
  if constexpr (R == EQ) return c == d;
  if constexpr (R == GE) return c >= d;
  if constexpr (R == GT) return c > d;
  if constexpr (R == NE) return c != d;
}

// numbers: payloads when both are whole, reals otherwise
template <Rel R>
bool numrel(Value c, Value d) {
  if (isnumloc(c) && isnumloc(d)) return holds<R>(valpay(c), valpay(d));
  return holds<R>(celtoreal(c), celtoreal(d));
}

// texts: names by their bytes, anything else by its tag
template <Rel R>
bool textrel(Value c, Value d) {
  if (isname(c) && isname(d)) return holds<R>(nstcmp(valstr(c), valstr(d)), 0);
  return holds<R>(valtag(c), valtag(d));
}

// The relation between each pair of neighbours, left to right; the first
// that fails ends the evaluation of the arguments with NIL.
template <bool (*Holds)(Value, Value)>
Value chain(Value args, Value *temps) {
  Value c = eval(first(args), temps);
  for (args = after(args); islist(args); args = *lstcdrptr(args)) {
    Value d = eval(*lstcarptr(args), temps);
    if (!Holds(c, d)) return NIL;
    c = d;
  }
  return TRUE;
}

// ---- quick forms ---------------------------------------------------------------
// For NUMBER arguments only, and only where the builtin evaluates every
// argument it is given; EMPTY where its result would be a text.

inline bool allnumbers(const Value *v, int n) {
  for (int i = 0; i < n; i++)
    if (!isnumber(v[i])) return false;
  return true;
}

// a chain of two evaluates both; of one, just it; of none, NIL in its place
template <Rel R>
Value quickrel(const Value *v, int n) {
  if (n < 1 || n > 2 || !allnumbers(v, n)) return EMPTY;
  return n == 1 || holds<R>(valpay(v[0]), valpay(v[1])) ? TRUE : NIL;
}

}  // namespace

Value quickplus(const Value *v, int n) {
  if (!allnumbers(v, n)) return EMPTY;
  int64_t sum = 0;
  for (int i = 0; i < n; i++) sum += valpay(v[i]);
  return wholeint(sum);
}

Value quickminus(const Value *v, int n) {
  if (n < 1 || !allnumbers(v, n)) return EMPTY;
  int64_t x = valpay(v[0]);
  if (n == 1) return wholeint(-x);
  for (int i = 1; i < n; i++) x -= valpay(v[i]);
  return wholeint(x);
}

Value quicktimes(const Value *v, int n) {
  if (n < 1 || !allnumbers(v, n)) return EMPTY;
  double product = 1;
  for (int i = 0; i < n; i++) product *= valpay(v[i]);
  return whole(product);
}

Value quickinc(const Value *v, int n) {
  return n == 1 && isnumber(v[0]) ? wholeint((int64_t)valpay(v[0]) + 1) : EMPTY;
}

Value quickdec(const Value *v, int n) {
  return n == 1 && isnumber(v[0]) ? wholeint((int64_t)valpay(v[0]) - 1) : EMPTY;
}

Value quicklt(const Value *v, int n) { return quickrel<LT>(v, n); }
Value quickle(const Value *v, int n) { return quickrel<LE>(v, n); }
Value quickeq(const Value *v, int n) { return quickrel<EQ>(v, n); }
Value quickge(const Value *v, int n) { return quickrel<GE>(v, n); }
Value quickgt(const Value *v, int n) { return quickrel<GT>(v, n); }
Value quickne(const Value *v, int n) { return quickrel<NE>(v, n); }

Value lsppi(Value, Value *) { return celfromreal(M_PI); }
Value lspe(Value, Value *) { return celfromreal(M_E); }

Value lspplus(Value args, Value *temps) {
  double sum = 0;
  for (; islist(args); args = *lstcdrptr(args)) sum += real(eval(*lstcarptr(args), temps));
  return number(sum);
}

Value lspminus(Value args, Value *temps) {
  if (!islist(args)) return counterror("lspmns");
  double x = realarg(args, temps);
  args = *lstcdrptr(args);
  if (!islist(args)) return number(-x);
  for (; islist(args); args = *lstcdrptr(args)) x -= real(eval(*lstcarptr(args), temps));
  return number(x);
}

Value lsptimes(Value args, Value *temps) {
  if (!islist(args)) return counterror("lsppls");
  double product = 1;
  for (; islist(args); args = *lstcdrptr(args))
    product *= real(eval(*lstcarptr(args), temps));
  return number(product);
}

Value lspdivide(Value args, Value *temps) {
  if (!islist(args)) return counterror("lspdev");
  double x = realarg(args, temps);
  args = *lstcdrptr(args);
  if (!islist(args)) return number(1 / x);
  for (; islist(args); args = *lstcdrptr(args)) x /= real(eval(*lstcarptr(args), temps));
  return number(x);
}

// 16-bit remainder of truncating division, with the sign of the dividend
Value lspmod(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) != 2) return counterror("lspmod");
  int32_t a = low16(celtoreal(v[0])), b = low16(celtoreal(v[1]));
  return mknum(b == 0 ? 0 : a % b);  // in 32 bits -32768 % -1 is just 0
}

Value lspfloor(Value args, Value *temps) {
  double x;
  if (!quotient(args, temps, "lspfloor", &x)) return UNKNOWN;
  return number(std::floor(x));
}

Value lspround(Value args, Value *temps) {
  double x;
  if (!quotient(args, temps, "lspround", &x)) return UNKNOWN;
  return number(std::floor(x + 0.5));
}

Value lsprand(Value, Value *) { return number(randnext() / 32767.0); }

Value lspsin(Value args, Value *temps) { return number(std::sin(realarg(args, temps))); }

Value lspcos(Value args, Value *temps) { return number(std::cos(realarg(args, temps))); }

Value lspexp(Value args, Value *temps) { return number(std::exp(realarg(args, temps))); }

Value lsplog(Value args, Value *temps) { return number(std::log(realarg(args, temps))); }

Value lspexpt(Value args, Value *temps) {
  double x = realarg(args, temps);
  double y = realarg(after(args), temps);
  return number(std::pow(x, y));
}

Value lspinc(Value args, Value *temps) { return number(realarg(args, temps) + 1); }

Value lspdec(Value args, Value *temps) { return number(realarg(args, temps) - 1); }

Value lsplt(Value args, Value *temps) { return chain<numrel<LT>>(args, temps); }

Value lsple(Value args, Value *temps) { return chain<numrel<LE>>(args, temps); }

Value lspeq(Value args, Value *temps) { return chain<numrel<EQ>>(args, temps); }

Value lspge(Value args, Value *temps) { return chain<numrel<GE>>(args, temps); }

Value lspgt(Value args, Value *temps) { return chain<numrel<GT>>(args, temps); }

Value lspne(Value args, Value *temps) { return chain<numrel<NE>>(args, temps); }

Value lspstrne(Value args, Value *temps) { return chain<textrel<NE>>(args, temps); }

Value lspstrlt(Value args, Value *temps) { return chain<textrel<LT>>(args, temps); }

Value lspstrle(Value args, Value *temps) { return chain<textrel<LE>>(args, temps); }

Value lspstreq(Value args, Value *temps) { return chain<textrel<EQ>>(args, temps); }

Value lspstrge(Value args, Value *temps) { return chain<textrel<GE>>(args, temps); }

Value lspstrgt(Value args, Value *temps) { return chain<textrel<GT>>(args, temps); }
