// inter.cpp - start-up, the top-level loop and the console driver. An
// interrupt unwinds to the driver, which abandons the evaluation and shows
// the prompt again; its loop, not recursion, keeps the stack flat.
#include "inter.h"

#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../builtins/builtins.h"
#include "../core/cells.h"
#include "../core/files.h"
#include "../core/interrupt.h"
#include "../core/probe.h"
#include "../core/report.h"
#include "../core/strings.h"
#include "../core/symbols.h"
#include "../devices/clock.h"
#include "../devices/midi.h"
#include "../devices/pen.h"
#include "../devices/ports.h"
#include "../host/console.h"
#include "../host/source.h"
#include "../lisp/args.h"
#include "../lisp/eval.h"
#include "../lisp/printer.h"
#include "../lisp/reader.h"
#include "../objects/objects.h"
#include "../xlt/xlt.h"
#include "table.h"


namespace {

int16_t Promptname = 0;  // the string number of #prompt
// --eval: the text's own results, each on a line of its own, go to OUT
// (the text runs with no log stream: no prompt, no echo)
FILE *Evalin = nullptr;
FILE *Evalout = nullptr;

int16_t intershut();

// numeric options as "%d" read them; a value beyond 16 bits is kept as
// too large, so that its area fails rather than being made small
void optnumber(const char *text, int32_t *value) {
  int i = 0;
  while (isspace((unsigned char)text[i])) i++;
  bool neg = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') i++;
  if (!isdigit((unsigned char)text[i])) return;
  int64_t n = 0;
  for (; isdigit((unsigned char)text[i]) && n <= 100000; i++) n = n * 10 + (text[i] - '0');
  if (neg) n = -n;
  *value = (n > 32767 || n < -32768) ? 65536 : (int32_t)n;
}

// text options as "%s" read them: one word, cut to 127 characters
void opttext(const char *text, char *out) {
  int i = 0, n = 0;
  while (isspace((unsigned char)text[i])) i++;
  if (!text[i]) return;
  while (text[i] && !isspace((unsigned char)text[i]) && n < 127) out[n++] = text[i++];
  out[n] = 0;
}

struct Options {
  int32_t cells = 7000, ebytes = 20000, hash = 3000, nums = 4000;
  int32_t pens = 4, queues = 4, xlts = 4;
};

// the editor when -T names none: the user's own, else EDLIN
void opteditor() {
  const char *e = getenv("VISUAL");
  if (!e || !*e) e = getenv("EDITOR");
  snprintf(Texted, sizeof Texted, "%s", e && *e ? e : "EDLIN");
}

void optread(int argc, char **argv, Options *o) {
  opteditor();
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (a[0] != '-' || !a[1]) continue;
    const char *v = a + 2;
    switch (toupper((unsigned char)a[1])) {
      case 'C': optnumber(v, &o->cells); break;
      case 'E': optnumber(v, &o->ebytes); break;
      case 'H': optnumber(v, &o->hash); break;
      case 'M': opttext(v, Manufn); break;
      case 'N': optnumber(v, &o->nums); break;
      case 'P': optnumber(v, &o->pens); break;
      case 'Q': optnumber(v, &o->queues); break;
      case 'T': opttext(v, Texted); break;
      case 'X': optnumber(v, &o->xlts); break;
      default: break;
    }
  }
}

// an option that does not fit 16 bits, or is not positive, gets no area
int16_t optsize(int32_t v) { return (v < 1 || v > 32767) ? -1 : (int16_t)v; }

int areafail(const char *japanese, const char *english) {
  errshow("interini", japanese, english);
  return 1;
}

void onsigint(int) { Intflag = 1; }

void intarm() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onsigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read in progress returns at once
  sigaction(SIGINT, &sa, nullptr);
}

void interprompt() {
  Value *w = evalvar(Promptname);
  if (!w || !isname(*w)) return;
  int16_t s = val16(*w);
  if (curin == Coninp && conedit()) {
    if (nstused(s)) conprompt((const char *)nstptr(s), (size_t)nstlen(s));
    return;
  }
  nstraw(curout, s);
  fflush(curout);
}

// one form evaluated and everything it made released
void interone(Value form, bool print) {
  Value temps = NIL;
  bool evaltext = Evalin && curin == Evalin;
  FILE *out = evaltext ? Evalout : curout;
  Value r = eval(form, &temps);
  // a form that said bye has no result to show on its own line
  if (evaltext && (form == EOL || Estate >= 0)) out = nullptr;
  if (print && out) celprt(out, r);
  if (print && out && evaltext) fputc('\n', out);
  celfree(&r);
  celfree(&temps);
}

void interglobals() {
  Value temps = NIL;
  Value v = lsppi(NIL, &temps);
  basval("pi", v);
  celfree(&v);
  v = lspe(NIL, &temps);
  basval("e", v);
  celfree(&v);
  celfree(&temps);
  nstfree(basval("#cfi", NIL));
  nstfree(basval("#cfo", NIL));
  v = mkval(STRING, nstmake("\n\033[7mTAV\033[0m "));
  Promptname = basval("#prompt", v);
  celfree(&v);
}

}  // namespace

Value lsprelease(Value, Value *) { return mkval(STRING, nstmake(Tavversion)); }

int interini(int argc, char **argv) {
  Options o;
  optread(argc, argv, &o);
  int16_t e = optsize(o.ebytes);
  if (e < 0 || nstini(optsize(o.nums), e, (int16_t)(e - 512)))
    return areafail("ＮＳＴメモリ不足", "no space NST area");
  if (celini(optsize(o.cells))) return areafail("セルメモリ不足", "no space cell area");
  if (hshini(optsize(o.hash))) return areafail("ハッシュメモリ不足", "no space hash area");
  if (xltini(optsize(o.xlts))) return areafail("ＸＬＴメモリ不足", "no space XLT area");
  if (penarea(optsize(o.pens))) return areafail("Ｐｅｎメモリ不足", "no space Pen area");
  if (midarea(optsize(o.queues))) return areafail("Ｍｉｄｉｑメモリ不足", "no space Midiq area");
  Lsplev = 0;
  Lsptrc = 0;
  hshkeys();
  objini();
  lftini();
  *celword(0) = NIL;
  return 0;
}

void inter() {
  char buf[DECLINE];
  Estate = -1;
  while (Estate == -1) {
    if (islist(*celword(0))) {
      Value form = celdup(*celword(0));
      interone(form, false);
      celfree(&form);
      continue;
    }
    if (curout) interprompt();
    decread(buf);
    char *pos = buf;
    while (*pos) {
      int16_t depth = 0;
      Value form = dec(&pos, &depth);
      decrebase(&pos, buf);
      interone(form, true);
      celfree(&form);
    }
  }
}

void interfile(FILE *f, bool logged) {
  struct Restore {
    FILE *file, *in, *out;
    ~Restore() {
      curin = in;
      curout = out;
      fclose(file);
    }
  } saved{f, curin, curout};
  curin = f;
  if (!logged) curout = nullptr;
  inter();
  if (Estate == -2) Estate = -1;
}

int16_t intersig(int sig) {
  intarm();
  for (;;) {
    try {
      if (sig == SIGINT) {
        errshow("tav", "シグナル！", "signal!");
        Estate = -1;
      }
      sig = 0;
      curin = Lftstd.stream[INP];
      curout = lftslot(OUT)->stream;
      while (Estate < 0) {
        inter();
        // the console's own input has ended: nothing more will come
        if (Estate == -2 && feof(Lftstd.stream[INP])) Estate = 0;
      }
      break;
    } catch (Interrupt &) {
      sig = SIGINT;
      Evaldepth = 0;
      conclear();
    }
  }
  return intershut();
}

namespace {
// the end of every run: the devices closed, the areas released
int16_t intershut() {
  signal(SIGINT, SIG_DFL);
  if (curout) fflush(curout);
  probe("exit");
  penend();
  timstop();
  prtclose();
  interend();
  return Estate;
}
}  // namespace

void interend() {
  midfree();
  penfree();
  xltend();
  hshend();
  celend();
  nstend();
}

int intermain(int argc, char **argv) {
  if (interini(argc, argv)) return 1;
  basall();
  interglobals();
  Estate = -1;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-') continue;
    FILE *f = srcopenarg(argv[i]);
    if (!f) continue;
    curin = f;
    curout = nullptr;
    inter();
    fclose(f);
    if (Estate >= 0) break;  // the file said bye: no console at all
  }
  return intersig(0);
}

namespace {

// the message of a script that can't be opened, in the console's code
int cantopen(const char *name) {
  const char *reason = strerror(errno);
  if (Errmid != 0)
    fprintf(stderr, "tav: cannot open %s: %s\n", name, reason);
  else
    fprintf(stderr, conmode() == CONUTF8 ? "tav: %s を開けない: %s\n" : msgsjis("tav: %s を開けない: %s\n"),
            name, reason);
  return 2;
}

FILE *stepopen(const InterStep *s) {
  switch (s->kind) {
    case STEPEVAL: return srctext(s->text, "--eval");
    case STEPSTDIN: {
      int fd = dup(0);
      FILE *in = fd >= 0 ? fdopen(fd, "rb") : nullptr;
      if (!in && fd >= 0) close(fd);
      return in ? srcstream(in, "-") : nullptr;
    }
    default: return srcopenarg(s->text);
  }
}

// One step of a script run: -1 to go on, or the exit code that ends it.
// Standard input read as the program is handle INP as well, so that a read
// of INP takes the program's next line, as a shell script's would.
int interstep(const InterStep *s) {
  FILE *f = stepopen(s);
  if (!f) return s->kind == STEPFILE ? -1 : cantopen(s->text);
  FileSlot *inp = lftslot(INP);
  FILE *keep = inp->stream;
  if (s->kind == STEPSTDIN) inp->stream = f;
  curin = f;
  curout = nullptr;
  Evalin = s->kind == STEPEVAL ? f : nullptr;
  Evalout = lftslot(OUT)->stream;
  inter();
  Evalin = nullptr;
  fflush(Evalout);
  inp->stream = keep;
  fclose(f);
  if (Estate == -2) Estate = -1;
  return -1;
}

}  // namespace

int interscript(int argc, char **argv, const InterStep *steps, int nsteps) {
  if (interini(argc, argv)) return 1;
  basall();
  interglobals();
  Estate = -1;
  int code = -1;
  for (int i = 0; i < nsteps && Estate < 0 && code < 0; i++) code = interstep(&steps[i]);
  int16_t e = intershut();
  if (code >= 0) return code;
  return e >= 0 ? e : 0;
}

namespace {
struct RunArgs {
  int argc;
  char **argv;
  const InterStep *steps;
  int nsteps;
  int code;
};

int runone(RunArgs *r) {
  return r->steps ? interscript(r->argc, r->argv, r->steps, r->nsteps) : intermain(r->argc, r->argv);
}

void *interthread(void *p) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  RunArgs *r = (RunArgs *)p;
  r->code = runone(r);
  return nullptr;
}
}  // namespace

int interrun(int argc, char **argv, const InterStep *steps, int nsteps) {
  enum : size_t { STACKBYTES = 1024ul * 1024 * 1024 };
  RunArgs r{argc, argv, steps, nsteps, 0};
  // the interrupt goes to the interpreter's thread alone
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, STACKBYTES);
  pthread_t t;
  if (pthread_create(&t, &attr, interthread, &r) != 0) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    r.code = runone(&r);  // no big stack to be had: run here
  } else {
    pthread_join(t, nullptr);
  }
  pthread_attr_destroy(&attr);
  return r.code;
}
