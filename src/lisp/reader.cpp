// reader.cpp - the reader. One line at a time: the caller holds a position
// in its line; lists that go on past the end of a line take the next lines
// of the current input stream. Nothing is ever read past a line's NUL.
#include "lisp/reader.h"

#include <cstdlib>
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/sjis.h"
#include "core/strings.h"
#include "host/console.h"

FILE *curin = nullptr;
FILE *curout = nullptr;
int32_t Decmaxdepth = DECMAXDEPTH;
DecSource *Decsource = nullptr;
bool Decunclosed = false;

namespace {

char contbuf[DECLINE];  // continuation lines

// Input may go on for good (a device, a pipe that never ends): every loop
// that reads or passes over it looks at the interrupt flag, so that a
// signal unwinds at once, an ending one through the shutdown.
void readpoll() {
  if (Intflag) intraise();
}

// A line that has filled the buffer without its newline: true when it
// ends here; otherwise the rest of it is passed over.
bool decends() {
  int c = getc(curin);
  if (c == '\n' || c == EOF) return true;
  do {
    readpoll();
    c = getc(curin);
  } while (c != EOF && c != '\n');
  readpoll();  // a read the flag cut short is no end of the line
  return false;
}

// reads one line of at most DECMAX bytes; false at the end of the stream
bool decline(char *buffer) {
  readpoll();  // a file of empty lines is read without any evaluation
  buffer[0] = 0;
  int n = 0, c = 0;
  while (n < DECMAX && (c = getc(curin)) != EOF) {
    buffer[n++] = (char)c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  if (n == 0 && c == EOF) {
    intpoll();  // a console read cut short by the interrupt
    if (Estate == -1) Estate = -2;
    return false;
  }
  if (Decsource && Decsource->stream == curin) Decsource->lines++;
  if (n == DECMAX && c != '\n' && !decends()) {
    // never cut into pieces that would read as other expressions
    buffer[0] = 0;
    errshow("decread", "行が長すぎる", "line too long");
    return true;
  }
  if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
  if (curout && curin != Lftstd.stream[INP]) fprintf(curout, "%s\n", buffer);
  return true;
}

// Inside an expression at the end of a line: the next line that holds
// something. False when the input has ended; the expression then closes.
bool decmore(char **pos) {
  for (;;) {
    conmore(curin);  // at the console: the continuation prompt
    bool more = decline(contbuf);
    *pos = contbuf;
    if (!more) {
      Decunclosed = true;
      return false;
    }
    decskip(pos);
    char *end;
    if (dectok(*pos, &end) != DEND) return true;
  }
}

bool atomis(const char *t, int32_t n, const char *word) {
  if ((int32_t)strlen(word) != n) return false;
  for (int32_t i = 0; i < n; i++) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

Value decatom(const char *t, int32_t n) {
  int32_t num;
  if (atomis(t, n, "nil")) return NIL;
  if (atomis(t, n, "unk")) return UNKNOWN;
  if (atomis(t, n, "t")) return TRUE;
  if (decnum(t, n, &num)) return mknum(num);
  return mkval(SYMBOL, nstesc(t, n));
}

void cantend(const char *routine, const char *japanese) {
  errshow(routine, japanese, "can't ending");
}

// an element that the ended input could not supply reads as nil
Value orNil(Value v) { return v == EOL ? NIL : v; }

// How deep dec has gone into the expression being read, how many of its
// lists are open, and whether it has been refused (reported once). After a
// refusal the rest of the whole expression has been passed over: every
// level gives back what it holds and returns at once.
int32_t Declevel;
int32_t Decopen;
bool Decrefused;

struct DecNest {
  int32_t *count;
  explicit DecNest(int32_t *c) : count(c) { ++*count; }
  ~DecNest() { --*count; }  // also when an interrupt unwinds the read
};

// The elements of the lists being read wait here until their list closes;
// then its pairs are taken from the last element to the first, as a reader
// that recursed on the rest of the list takes them. A list is as long as the
// cell area allows and its reading never deepens the stack.
Value *Decstack;
int32_t Decroom, Dectop;

// What a list's reading holds above its base goes back if an interrupt
// unwinds it; a read that ends normally has taken it all off.
struct DecHeld {
  int32_t base = Dectop;
  ~DecHeld() {
    while (Dectop > base) celfree(&Decstack[--Dectop]);
  }
};

// where one atom or string whose first token is of class cls and ends at
// end ends; any other token ends there
char *decpast(int cls, char *end) {
  if (cls == DSTRING) {
    char *p = end;
    while (*p && *p != '"') p += (*p == '&' && p[1]) ? 2 : 1;
    return *p ? p + 1 : p;
  }
  if (cls != DOPEN && cls != DCLOSE && cls != DQUOTE) {
    char *next;
    while (dectok(end, &next) == DCONST) end = next;
  }
  return end;
}

// Skips input without recursion: open 0 skips one datum, open n the rest of
// n lists and their closing parentheses.
void decskipdeep(char **pos, int32_t open) {
  for (;;) {
    decskip(pos);
    char *end;
    int cls = dectok(*pos, &end);
    if (cls == DEND) {
      if (!decmore(pos)) return;
      continue;
    }
    if (cls == DCLOSE && open == 0) return;  // it closes an outer list
    *pos = decpast(cls, end);
    if (cls == DOPEN) open++;
    if (cls == DCLOSE) open--;
    if (open == 0 && cls != DQUOTE) return;
  }
}

// The expression is refused: reported once, and the rest of it passed over,
// from a datum's start or between the elements of the innermost open list.
void decrefuse(char **pos, const char *japanese, const char *english) {
  if (!Decrefused) errshow("dec", japanese, english);
  Decrefused = true;
  decskipdeep(pos, Decopen);
}

// true when the read has gone as deep as it may: the expression is refused
bool dectoodeep(char **pos) {
  if (Declevel < Decmaxdepth) return false;
  decrefuse(pos, "読み込む式の入れ子が深すぎる", "expression nested too deep to read");
  return true;
}

// An element waits for its list to close; false when there is no room left
// for it (it is given back and the expression refused)
bool decpush(Value *e, char **pos) {
  if (Dectop < Decroom) {
    Decstack[Dectop++] = *e;
    return true;
  }
  celfree(e);
  decrefuse(pos, "読み込むリストが長すぎる", "list too long to read");
  return false;
}

const char JDECEND[] = "'.'後のＣＤＲ部が終わらない";
const char JCDREND[] = "'.'の後のＣＤＲ部が終わらない";

// the pair (first . cdr) once its closing parenthesis is there; NIL, with
// first given back, otherwise
Value decdotted(char **pos, int16_t *depth, Value first, const char *routine,
                const char *japanese) {
  Value cdr = orNil(dec(pos, depth));
  if (Decrefused) {
    celfree(&first);
    celfree(&cdr);
    return NIL;
  }
  decskip(pos);
  char *end;
  if (dectok(*pos, &end) == DCLOSE) {
    *pos = end;
    return lstcons(first, cdr);
  }
  cantend(routine, japanese);
  celfree(&first);
  celfree(&cdr);
  return NIL;
}

Value declist(char **pos, int16_t *depth) {
  DecNest open(&Decopen);
  char *end;
  decskip(pos);
  if (dectok(*pos, &end) == DCLOSE) {
    *pos = end;
    return NIL;
  }
  Value first = dec(pos, depth);
  if (first == EOL || Decrefused) return NIL;
  decskip(pos);
  if (dectok(*pos, &end) == DDOT) {
    *pos = end;
    return decdotted(pos, depth, first, "dec", JDECEND);
  }
  DecHeld held;
  if (!decpush(&first, pos)) return NIL;
  Value rest = deccdr(pos, depth);
  first = Decstack[--Dectop];
  if (Decrefused) {
    celfree(&first);
    celfree(&rest);
    return NIL;
  }
  return lstcons(first, rest);
}

Value decbody(char **pos, int16_t *depth, int cls, char *end) {
  switch (cls) {
    case DOPEN:
      *pos = end;
      return declist(pos, depth);
    case DCLOSE:
      *pos = end;
      return NIL;
    case DSTRING:
      *pos = end;
      return mkval(STRING, decstr(pos));
    case DQUOTE: {
      *pos = end;
      Value x = orNil(dec(pos, depth));
      if (Decrefused) return NIL;
      Value q = mkval(SYMBOL, nstmake("quote"));
      return lstcons(q, lstcons(x, NIL));
    }
    default: {
      char *start = *pos;
      char *p = end;
      char *next;
      while (dectok(p, &next) == DCONST) p = next;
      *pos = p;
      return decatom(start, (int32_t)(p - start));
    }
  }
}

}  // namespace

// Room for as many waiting elements as the area has pairs, each needing one
// when its list closes; never less than the deepest reading, so that a
// list too long for a small area still meets "no space" as it is built.
int decini(int32_t pairs) {
  decend();
  int32_t room = pairs > DECMAXDEPTH ? pairs : DECMAXDEPTH;
  Decstack = static_cast<Value *>(malloc(sizeof(Value) * (size_t)room));
  if (!Decstack) return -1;
  Decroom = room;
  return 0;
}

void decend() {
  free(Decstack);
  Decstack = nullptr;
  Decroom = Dectop = 0;
}

char *decread(char *buffer) {
  decline(buffer);
  return buffer;
}

void decrebase(char **pos, char *buffer) {
  if (*pos >= contbuf && *pos < contbuf + DECLINE) {
    memmove(buffer, *pos, strlen(*pos) + 1);
    *pos = buffer;
  }
}

int dectok(char *pos, char **end) {
  uint8_t c = (uint8_t)pos[0];
  *end = pos + 1;
  if (c == 0) {
    *end = pos;
    return DEND;
  }
  if (sjislead(c) && pos[1] != 0) {
    *end = pos + 2;
    switch ((c << 8) | (uint8_t)pos[1]) {
      case 0x8140:
      case 0x8143:
        return DBLANK;
      case 0x8147:
        *end = pos + strlen(pos);
        return DEND;
      case 0x8169:
        return DOPEN;
      case 0x816A:
        return DCLOSE;
      case 0x8144:
        return DDOT;
      case 0x8166:
        return DQUOTE;
      default:
        return DCONST;
    }
  }
  switch (c) {
    case ' ':
    case '\t':
    case ',':
      return DBLANK;
    case ';':
      *end = pos + strlen(pos);
      return DEND;
    case '(':
      return DOPEN;
    case ')':
      return DCLOSE;
    case '.':
      return DDOT;
    case '\'':
      return DQUOTE;
    case '"':
      return DSTRING;
    case '&':
      if (pos[1]) *end = pos + 2;
      return DCONST;
    default:
      return (c < 32 || c == 127) ? DCONTROL : DCONST;
  }
}

void decskip(char **pos) {
  char *end;
  while (dectok(*pos, &end) == DBLANK) *pos = end;
}

Value dec(char **pos, int16_t *depth) {
  if (*depth == 0) Decrefused = Decunclosed = false;
  DecNest nest(&Declevel);
  decskip(pos);
  char *end;
  int cls = dectok(*pos, &end);
  if (cls == DEND) {
    if (*depth == 0) {
      *pos = end;
      return EOL;
    }
    if (!decmore(pos)) return EOL;
    cls = dectok(*pos, &end);
  }
  if (dectoodeep(pos)) return NIL;
  (*depth)++;
  Value v = decbody(pos, depth, cls, end);
  (*depth)--;
  // a refused expression has been passed over whole and reads as nothing
  if (*depth == 0 && Decrefused) {
    celfree(&v);
    return EOL;
  }
  return v;
}

// The rest of a list, read in one loop: its elements wait on the reader's
// stack until the list closes, then they are put into pairs from the last.
Value deccdr(char **pos, int16_t *depth) {
  DecHeld held;
  Value tail = NIL;
  for (;;) {
    char *end;
    decskip(pos);
    if (dectok(*pos, &end) == DEND && !decmore(pos)) break;
    if (dectok(*pos, &end) == DCLOSE) {
      *pos = end;
      break;
    }
    Value e = dec(pos, depth);
    if (e == EOL) break;
    if (Decrefused) return NIL;  // e is nil; held gives back the rest
    decskip(pos);
    int cls = dectok(*pos, &end);
    if (cls == DDOT) {
      *pos = end;
      tail = decdotted(pos, depth, e, "deccdr", JCDREND);
      if (Decrefused) return NIL;
      break;
    }
    if (!decpush(&e, pos)) return NIL;
    if (cls == DCLOSE) {
      *pos = end;
      break;
    }
  }
  while (Dectop > held.base) tail = lstcons(Decstack[--Dectop], tail);
  return tail;
}

int32_t decstr(char **pos) {
  char *p = *pos;
  while (*p && *p != '"') p += (*p == '&' && p[1]) ? 2 : 1;
  int32_t s = nstesc(*pos, (int32_t)(p - *pos));
  *pos = *p ? p + 1 : p;
  return s;
}

bool decnum(const char *text, int32_t len, int32_t *value) {
  int32_t i = 0;
  bool neg = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  if (i >= len) return false;
  uint32_t acc = 0;
  for (; i < len; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    acc = acc * 10 + (uint32_t)(text[i] - '0');  // 32 bits, wrapping as it did
  }
  *value = (int32_t)(neg ? 0u - acc : acc);
  return true;
}
