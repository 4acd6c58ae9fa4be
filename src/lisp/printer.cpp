// printer.cpp - the printed form, the indented form and the text form, and
// the dumps. Walks are bounded by the size of the area, so a structure made
// circular through locations ends its printing instead of recursing without end.
// Structure shared through locations can still print for ages: each value
// printed asks for the interrupt, as each evaluation step does.
#include "lisp/printer.h"

#include <cstring>

#include "core/cells.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"

namespace {

// the word a LOC designates, read only when it lies inside the area
Value locword(Value v) {
  int32_t l = valloc(v);
  if (l < 0 || l >= celwords()) return lstcar(v);  // reports the location
  return *celword(l);
}

void prtdepth(FILE *f, Value v, int32_t depth);

// Writes the elements without the outer parentheses, which prtdepth adds around the call. Going
// along cdrs is a loop, so only nesting in cars, dotted tails and locations uses stack. A pair
// takes two words, so an area of 1000 words has 500 pairs; the walk stops after 501 elements,
// which a list that is not circular cannot reach.
void lstprtdepth(FILE *f, int32_t loc, int32_t depth) {
  Value list = mkval(LIST, loc);
  for (int32_t steps = 0; steps <= celwords() / 2; steps++) {
    prtdepth(f, *lstcarptr(list), depth + 1);
    Value cdr = *lstcdrptr(list);
    if (cdr == NIL) return;
    // A tail that is neither NIL nor a list ends the walk as a dotted pair: a pair of 1 and 2
    // comes out as 1 . 2 between the caller's parentheses.
    if (!islist(cdr)) {
      fputs(" . ", f);
      prtdepth(f, cdr, depth + 1);
      return;
    }
    fputs(" ", f);
    list = cdr;
  }
}

void prtdepth(FILE *f, Value v, int32_t depth) {
  intpoll();
  // Bounds nesting as the step count bounds length. Since each LOC followed also adds one, a
  // location that leads back to itself stops here.
  if (depth > celwords() / 2 + 1) return;
  switch (valtag(v)) {
    case EMPTY:
    case NIL:
    case UNKNOWN:
    case TRUE:
      fputs(celtypename[valtag(v)], f);
      break;
    case NUMBER:
      fprintf(f, "%ld", (long)valpay(v));
      break;
    case LOC:
      fputs(",", f);
      prtdepth(f, locword(v), depth + 1);
      break;
    case SYMBOL:
      nstout(f, valstr(v));
      break;
    case STRING:
      fputs("\"", f);
      nstout(f, valstr(v));
      fputs("\"", f);
      break;
    case LIST:
      // Pairs start at even locations. An odd one is printed as its number, such as L7, and never
      // followed, since reading it as a pair would straddle two pairs.
      if (valloc(v) & 1) {
        fprintf(f, "L%d", (int)valloc(v));
        break;
      }
      fputs("(", f);
      lstprtdepth(f, valloc(v), depth);
      fputs(")", f);
      break;
    case EOL:
      break;
    default:
      fputs("???", f);
      break;
  }
}

// the text form written into a buffer that never overruns
struct Sink {
  char *p;
  int32_t left;  // bytes that may still be written, the NUL not counted
};

// Copies what fits and drops the rest: with left at 7, a text of 10 bytes gives its first 7 and
// left becomes 0. The closing NUL always has its byte because left does not count it.
void sinkput(Sink *s, const void *bytes, int32_t n) {
  if (n > s->left) n = s->left;
  if (n <= 0) return;
  memcpy(s->p, bytes, (size_t)n);
  s->p += n;
  s->left -= n;
  *s->p = 0;
}

void sinkputs(Sink *s, const char *text) { sinkput(s, text, (int32_t)strlen(text)); }

void strdepth(Sink *s, Value v, int32_t depth);

// The text counterpart of lstprtdepth, with one more stop: once the sink is full the walk ends, as
// nothing further could be stored.
void lststrdepth(Sink *s, int32_t loc, int32_t depth) {
  Value list = mkval(LIST, loc);
  for (int32_t steps = 0; steps <= celwords() / 2 && s->left > 0; steps++) {
    strdepth(s, *lstcarptr(list), depth + 1);
    Value cdr = *lstcdrptr(list);
    if (cdr == NIL) return;
    if (!islist(cdr)) {
      sinkputs(s, " . ");
      strdepth(s, cdr, depth + 1);
      return;
    }
    sinkputs(s, " ");
    list = cdr;
  }
}

void strdepth(Sink *s, Value v, int32_t depth) {
  if (depth > celwords() / 2 + 1 || s->left <= 0) return;
  // Room for the longest 64-bit number, 20 characters with its sign, and the NUL.
  char num[24];
  switch (valtag(v)) {
    case EMPTY:
    case NIL:
    case UNKNOWN:
    case TRUE:
      sinkputs(s, celtypename[valtag(v)]);
      break;
    case NUMBER:
      snprintf(num, sizeof num, "%ld", (long)valpay(v));
      sinkputs(s, num);
      break;
    case LOC:
      sinkputs(s, ",");
      strdepth(s, lstcar(v), depth + 1);
      break;
    case SYMBOL:
    case STRING:
      // Symbols and strings come out alike, without quotes, and their length comes from nstlen
      // rather than from a search for a NUL.
      if (nstused(valstr(v))) sinkput(s, nstptr(valstr(v)), nstlen(valstr(v)));
      else sinkputs(s, "<<NULL>>");
      break;
    case LIST:
      if (valloc(v) & 1) {
        snprintf(num, sizeof num, "L%d", (int)valloc(v));
        sinkputs(s, num);
        break;
      }
      sinkputs(s, "(");
      lststrdepth(s, valloc(v), depth);
      sinkputs(s, ")");
      break;
    default:
      sinkputs(s, "???");
      break;
  }
}

void indent(FILE *f, int16_t depth) {
  for (int i = 0; i < depth; i++) fputs("    ", f);
}

}  // namespace

void celprt(FILE *f, Value v) {
  if (f) prtdepth(f, v, 0);
}

void lstprt(FILE *f, int32_t loc) {
  if (f) lstprtdepth(f, loc, 0);
}

// Each level is indented by four spaces. The list (a b c) gives "(a", then b and c on lines of
// their own one level in, then ")" at the level of the opening one.
void celppr(FILE *f, Value v, int16_t depth) {
  if (!f) return;
  indent(f, depth);
  // Atoms, odd locations and lists of fewer than three elements stay on one line. The odd test
  // comes before lstlen so that such a location is not walked.
  if (!islist(v) || (valloc(v) & 1) || lstlen(v) < 3 || depth > celwords() / 2) {
    celprt(f, v);
    fputs("\n", f);
    return;
  }
  fputs("(", f);
  // The head shares the line of the parenthesis and is printed flat, even when it is a long list
  // itself.
  celprt(f, *lstcarptr(v));
  fputs("\n", f);
  Value rest = *lstcdrptr(v);
  for (int32_t steps = 0; islist(rest) && steps <= celwords() / 2; steps++) {
    celppr(f, *lstcarptr(rest), (int16_t)(depth + 1));
    rest = *lstcdrptr(rest);
  }
  indent(f, depth);
  fputs(")\n", f);
}

char *celstr(Value v, char *buf, int16_t size) {
  if (size <= 0) return buf;
  // One byte is kept back for the NUL, so a size of 1 yields an empty string.
  Sink s{buf, size - 1};
  *buf = 0;
  strdepth(&s, v, 0);
  return buf;
}

// Unlike celstr, returns the end of the text, where its NUL stands, so a caller can append there;
// the elements come without outer parentheses.
char *lststr(int32_t loc, char *buf, int16_t size) {
  if (size <= 0) return buf;
  Sink s{buf, size - 1};
  *buf = 0;
  lststrdepth(&s, loc, 0);
  return s.p;
}

// ---- dumps ------------------------------------------------------------------

void hshdmp(int32_t i) {
  // The dump goes to stderr while no report stream is set.
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "%4d. ", i);
  nstout(f, hshslot(i)->name);
  fputs(" = ", f);
  celprt(f, hshslot(i)->deflist);
  fputs("\n", f);
}

void hshdmpa() {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n*** HSHDMPA ***\n");
  fprintf(f, "%s\n", msgsjis("        （ハッシュテーブル領域ダンプ）"));
  // Slots are numbered from 1 up to and including hshsize(); a name of 0 marks one not in use.
  for (int32_t i = 1; i <= hshsize(); i++)
    if (hshslot(i)->name) hshdmp(i);
}
