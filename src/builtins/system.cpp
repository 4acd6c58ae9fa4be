// system.cpp - the environment: time, the shell and the editor, the
// interpreter's state and settings.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/cells.h"
#include "core/files.h"
#include "core/probe.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/strings.h"
#include "host/child.h"
#include "host/source.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "builtins/builtins.h"

namespace {

// a new value of a tag holding a text; UNKNOWN when no string number is free
Value newtext(int tag, const char *text) {
  int32_t s = nstmake(text);
  return s ? mkval(tag, s) : UNKNOWN;
}

// ---- time -------------------------------------------------------------------

// With TZ unset the clock keeps Japan's time, nine hours ahead of UTC and
// without daylight saving, whatever the machine's own zone file says.
constexpr long DEFZONE = 9 * 3600;

// The environment is read again at every call, so a TZ set or removed between two calls changes
// the zone from then on. An empty TZ counts as set.
bool zoneset() { return getenv("TZ") != nullptr; }

// false for a time the calendar cannot take, as the C library says
bool calendar(time_t t, struct tm *out) {
  if (zoneset()) {
    // localtime_r need not read TZ by itself, so the zone rules are brought up to date first.
    tzset();
    return localtime_r(&t, out) != nullptr;
  }
  // Tested before the addition, because a signed sum past the maximum is undefined. Time 0 becomes
  // 32400, which gmtime_r splits into 1970/01/01 09:00:00.
  if (t > std::numeric_limits<time_t>::max() - DEFZONE) return false;
  time_t shifted = t + DEFZONE;
  return gmtime_r(&shifted, out) != nullptr;
}

// The inverse of calendar, taking the same branch for the same TZ: 1970/01/01 09:00:00 gives 32400
// from timegm, less 32400, so 0. Both library calls carry fields out of range into the next larger
// one and write the result back into when.
time_t seconds(struct tm *when) {
  if (zoneset()) {
    tzset();
    // A negative flag lets mktime find out whether daylight saving applies; the zero lsptimev
    // leaves there would claim standard time.
    when->tm_isdst = -1;
    return mktime(when);
  }
  return timegm(when) - DEFZONE;
}

Value secondstext(int tag, time_t t) {
  char buf[32];
  // Zero padding to twelve places makes texts of non-negative times sort in time order. A minus
  // sign takes one of the places: -1 gives -00000000001.
  snprintf(buf, sizeof buf, "%012ld", (long)t);
  return newtext(tag, buf);
}

// ---- commands ---------------------------------------------------------------

// The command buffer holds 255 characters: a longer line is refused whole,
// never cut into a different command.
enum { CMDMAX = 255 };

// ---- the editor ---------------------------------------------------------------

// kept between calls, as the last call left them
char Edprog[32] = "$PROGRAM";
char Edext[4] = "TAV";
int8_t Edauto = 0;

// ---- state ----------------------------------------------------------------------

// a count of an area: its size, or (sub "free" or none) its free part
Value areacount(const Value v[8], int16_t k, int32_t size, int32_t (*frees)()) {
  // The count k includes the area's own name, so below 2 no sub was given.
  if (k < 2 || celnameis(v[1], "free")) return mknum(frees());
  if (celnameis(v[1], "size")) return mknum(size);
  return UNKNOWN;
}

// The pointer leads to the live variable, so a static table of these still shows the current
// value. A null alias means the setting has one name only.
struct Setting {
  const char *name;
  const char *alias;
  const int16_t *value;
};

}  // namespace

Value lspconvert(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lspconvert");
  Value x = v[0];
  int target = celnameis(v[1], "nmb")   ? NUMBER
               : celnameis(v[1], "loc") ? LOC
               : celnameis(v[1], "lst") ? LIST
               : celnameis(v[1], "sym") ? SYMBOL
                                        : STRING;
  bool numeric = target == NUMBER || target == LOC;
  switch (valtag(x)) {
    case NIL:
      return numeric ? mkval(target, 0) : target == LIST ? UNKNOWN : newtext(target, "nil");
    case UNKNOWN:
      return numeric || target == LIST ? UNKNOWN : newtext(target, "unk");
    case TRUE:
      return numeric ? mkval(target, 1) : target == LIST ? UNKNOWN : newtext(target, "t");
    case NUMBER:
    case LOC: {
      int32_t n = valpay(x);
      if (numeric) return mkval(target, n);
      if (target == LIST) {
        // only a pair of the cell area can start a list (pair 0 never does);
        // an odd location is refused by the copy routine, which reports it
        // (the second word of pair 0 is no location a program is given)
        if ((n & 1) && n != 1) {
          celcpy(n);  // takes nothing: an odd location is refused first
          return UNKNOWN;
        }
        if (n < 2 || n + 1 >= celwords()) return UNKNOWN;
        return celdup(mkval(LIST, n));
      }
      char buf[16];
      snprintf(buf, sizeof buf, "%ld", (long)n);
      return newtext(target, buf);
    }
    case SYMBOL:
    case STRING: {
      if (target == LIST) return UNKNOWN;
      if (!numeric) {
        int32_t s = nstdup(valstr(x));
        return s ? mkval(target, s) : UNKNOWN;
      }
      char text[256];
      basnametext(x, text, sizeof text);
      double r = 0;
      if (sscanf(text, "%le", &r) != 1 || r != r) r = 0;
      r = std::trunc(r);
      if (r > 9e18) r = 9e18;
      if (r < -9e18) r = -9e18;
      return mkval(target, (int32_t)(int64_t)r);  // the low 28 bits stay
    }
    case LIST:
      if (numeric) return mkval(target, valpay(x));
      return target == LIST ? celdup(x) : UNKNOWN;
    default:
      return UNKNOWN;
  }
}

Value lsptime(Value, Value *) { return secondstext(STRING, time(nullptr)); }

Value lsptimef(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lsptimef");
  if (!isname(v[0])) return UNKNOWN;
  char text[256];
  basnametext(v[0], text, sizeof text);
  // strtol, unlike sscanf, is defined for a number too large: it clamps
  char *end;
  // Base 10 is fixed because lsptime pads with zeros, which base 0 would read as octal.
  long t = strtol(text, &end, 10);
  if (end == text) t = 0;
  struct tm c;
  // A time the calendar refuses is shown as time 0; UNKNOWN is left for when that fails too.
  if (!calendar((time_t)t, &c) && !calendar(0, &c)) return UNKNOWN;
  char buf[64];
  snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", c.tm_year + 1900, c.tm_mon + 1,
           c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec);
  return newtext(SYMBOL, buf);
}

Value lsptimev(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lsptimev");
  if (!isname(v[0])) return UNKNOWN;
  char text[256];
  basnametext(v[0], text, sizeof text);
  int f[6] = {0, 0, 0, 0, 0, 0};
  // Each %*c skips one character whatever it is, so 2000/01/02 03:04:05 and 2000-01-02T03:04:05
  // read alike. The scan stops at the first mismatch and the fields after it stay 0.
  sscanf(text, "%4d%*c%2d%*c%2d%*c%2d%*c%2d%*c%2d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  struct tm c;
  memset(&c, 0, sizeof c);
  // struct tm counts years from 1900 and months from 0, the reverse of the shifts in lsptimef.
  c.tm_year = f[0] - 1900;
  c.tm_mon = f[1] - 1;
  c.tm_mday = f[2];
  c.tm_hour = f[3];
  c.tm_min = f[4];
  c.tm_sec = f[5];
  return secondstext(SYMBOL, seconds(&c));
}

// Without arguments an interactive shell is started. Otherwise the names among the arguments are
// joined with spaces into one command, other values being skipped, and its exit code does not
// affect the result.
Value lspshell(Value args, Value *temps) {
  Value v[8];
  int16_t k = evalargs(v, args, temps);
  if (k == 0) {
    chdshell();
    return TRUE;
  }
  char line[CMDMAX + 1];
  int32_t n = 0;
  for (int16_t i = 0; i < k; i++) {
    if (!isname(v[i])) continue;
    char word[256];
    basnametext(v[i], word, sizeof word);
    int32_t w = (int32_t)strlen(word);
    // The 1 is for the space after the word. At n = 250 a word of 4 brings n to 255, leaving
    // line[255] for the final zero; a word of 5 is refused before anything is copied.
    if (n + w + 1 > CMDMAX) {
      errshow("lspshell", "コマンドが長すぎる", "command too long");
      return UNKNOWN;
    }
    memcpy(line + n, word, (size_t)w);
    n += w;
    line[n++] = ' ';
  }
  // Arguments were given but none was a name, so no command is run.
  if (n == 0) return NIL;
  line[n] = 0;
  chdcommand(line);
  return TRUE;
}

Value lsped(Value args, Value *temps) {
  Value v[8];
  int16_t k = evalargs(v, args, temps);
  if (isname(v[0])) basnametext(v[0], Edprog, sizeof Edprog);
  if (isname(v[1])) basnametext(v[1], Edext, sizeof Edext);
  if (isname(v[2])) basnametext(v[2], Texted, sizeof Texted);
  int t = valtag(v[3]);
  if (t == NUMBER || t == LOC) Edauto = (int8_t)(valpay(v[3]) & 0xFF);
  char file[40], command[176];
  snprintf(file, sizeof file, "%s.%s", Edprog, Edext);
  snprintf(command, sizeof command, "%s %s", Texted, file);
  if (k > 0) {
    fprintf(Errstream, "%s (AUTOLOAD=%d)\n", command, Edauto);
    fflush(Errstream);
  }
  // a failing editor is said; the file is still loaded as asked
  int code = chdcommand(command);
  if (code != 0)
    errshowf("lsped", "エディタのコマンドが失敗した: %s (終了コード %d)",
             "editor command failed: %s (exit code %d)", command, code);
  if (Edauto == 0) return TRUE;
  FILE *f = srcopen(file);
  if (!f) {
    errshow("lsped", "ファイルが開けない", "cannt open file");
    return UNKNOWN;
  }
  Basfile(f, true, file);  // the log stream stays as it is
  return TRUE;
}

Value lspstate(Value args, Value *temps) {
  probe("state");
  Value v[8];
  int16_t k = evalargs(v, args, temps);
  if (k == 0 || !isname(v[0])) return UNKNOWN;
  Value x = v[0];
  if (celnameis(x, "est")) return areacount(v, k, estsize(), estfrees);
  if (celnameis(x, "nst")) return areacount(v, k, nstsize(), nstfrees);
  if (celnameis(x, "hsh")) return areacount(v, k, hshsize(), hshfrees);
  if (celnameis(x, "cel")) return areacount(v, k, celsize(), celfrees);
  // Built once, yet never out of date, since it holds addresses and not values.
  static const Setting settings[] = {
      {"Xltcsz", "XLT", &Xltcsz},   {"PenINo", "PEN", &PenINo},   {"MidINo", "MIDI", &MidINo},
      {"Errmid", nullptr, &Errmid}, {"Estate", nullptr, &Estate}, {"Lsplev", nullptr, &Lsplev},
      {"Lsptrc", nullptr, &Lsptrc},
  };
  for (const Setting &s : settings)
    if (celnameis(x, s.name) || (s.alias && celnameis(x, s.alias))) return mknum(*s.value);
  if (celnameis(x, "Texted")) return newtext(SYMBOL, Texted);
  if (celnameis(x, "Manufn")) return newtext(SYMBOL, Manufn);
  static const char *const kinds[] = {"val", "cls", "def", "std", "mcr", "lam", "mth"};
  // The position gives the number in steps of ten: val is 80, cls 90, and so on to mth at 140.
  for (int i = 0; i < 7; i++)
    if (celnameis(x, kinds[i])) return mknum(80 + 10 * i);
  static const char *const handles[] = {"INP", "OUT", "ERR", "AUX", "PRN"};
  for (int i = 0; i < 5; i++)
    if (celnameis(x, handles[i])) return mknum(i);
  return UNKNOWN;
}

Value lspchesta(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) < 2) return basfew("lspchesta");
  Value name = v[0], x = v[1];
  if (celnameis(name, "Errmid")) {
    int t = valtag(x);
    bool number = t == NUMBER || t == LOC;
    // The tag is checked before the payload, because a value of another type may carry the same
    // payload.
    if (number && valpay(x) == 0) {
      Errmid = 0;
      return newtext(SYMBOL, "Japanese");
    }
    if (number && valpay(x) == 1) {
      Errmid = 1;
      return newtext(SYMBOL, "English");
    }
    errshow("lspchesta", "０（日本語）か１（英語）", "0(Japanese) or 1(English)");
    return UNKNOWN;
  }
  if (celnameis(name, "Texted") || celnameis(name, "Manufn")) {
    bool editor = celnameis(name, "Texted");
    if (!isname(x)) {
      if (editor)
        errshow("lspchesta", "エディタ名がシンボルでない", "editor name must be symbol");
      else
        errshow("lspchesta", "マニュアル名がシンボルでない", "manual name must be symbol");
      return UNKNOWN;
    }
    // The 128 must not exceed the size of either array, as both share this call.
    basnametext(x, editor ? Texted : Manufn, 128);
    return x;
  }
  errshow("lspchesta", "データ名が不正", "data name unexpected");
  return UNKNOWN;
}

Value lspprim(Value args, Value *temps) {
  if (!islist(args)) return NIL;
  Value file = eval(*lstcarptr(args), temps);
  int16_t handle = valtag(file) == NUMBER ? val16(file) : (int16_t)OUT;
  FILE *out = lftget(handle, 2);
  Value last = NIL;
  for (Value rest = *lstcdrptr(args); islist(rest); rest = *lstcdrptr(rest)) {
    last = eval(*lstcarptr(rest), temps);
    if (isname(last))
      (void)nstwrite(out, valstr(last));
    else
      celprt(out, last);
  }
  return last;
}

Value lspexample(Value args, Value *temps) {
  Value v[8];
  if (evalargs(v, args, temps) == 0) return basfew("lspEXAMPLE");
  // The result is the tag of the evaluated argument as a plain number.
  return mknum(valtag(v[0]));
}
