// inter.cpp - start-up, the top-level loop and the console driver. An
// interrupt unwinds to the driver, which abandons the evaluation and shows
// the prompt again; its loop, not recursion, keeps the stack flat.
#include "main/inter.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/probe.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "devices/clock.h"
#include "devices/midi.h"
#include "devices/pen.h"
#include "devices/ports.h"
#include "host/console.h"
#include "host/source.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "lisp/printer.h"
#include "lisp/reader.h"
#include "objects/objects.h"
#include "xlt/xlt.h"
#include "main/table.h"


namespace {

int32_t Promptname = 0;  // the string number of #prompt
// --eval: the text's own results, each on a line of its own, go to OUT
// (the text runs with no log stream: no prompt, no echo)
FILE *Evalin = nullptr;
FILE *Evalout = nullptr;

int16_t intershut();

// numeric options as "%d" read them. A value beyond what the option can
// take is kept as too large, so that its area fails rather than being made
// small: 16 bits for most, 32 for the sizes of the big areas.
void optnumber(const char *text, int32_t *value, bool wide) {
  int i = 0;
  while (isspace((unsigned char)text[i])) i++;
  bool neg = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') i++;
  if (!isdigit((unsigned char)text[i])) return;
  int64_t n = 0;
  for (; isdigit((unsigned char)text[i]) && n <= INT32_MAX; i++) n = n * 10 + (text[i] - '0');
  if (neg) n = -n;
  int64_t top = wide ? INT32_MAX : 32767, bottom = wide ? INT32_MIN : -32768;
  *value = (n > top || n < bottom) ? (wide ? INT32_MAX : 65536) : (int32_t)n;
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

void optone(const char *a, Options *o) {
  if (a[0] != '-' || !a[1]) return;
  const char *v = a + 2;
  switch (toupper((unsigned char)a[1])) {
    case 'C': optnumber(v, &o->cells, true); break;
    case 'E': optnumber(v, &o->ebytes, true); break;
    case 'H': optnumber(v, &o->hash, true); break;
    case 'M': opttext(v, Manufn); break;
    case 'N': optnumber(v, &o->nums, true); break;
    case 'P': optnumber(v, &o->pens, false); break;
    case 'Q': optnumber(v, &o->queues, false); break;
    case 'T': opttext(v, Texted); break;
    case 'X': optnumber(v, &o->xlts, false); break;
    default: break;
  }
}

// TAV_OPTIONS holds options separated by blanks, applied before the
// command line's, so that the command line wins; other words are ignored
void optenv(Options *o) {
  const char *e = getenv("TAV_OPTIONS");
  if (!e) return;
  char word[256];
  while (*e) {
    while (*e && isspace((unsigned char)*e)) e++;
    size_t n = 0;
    while (e[n] && !isspace((unsigned char)e[n])) n++;
    if (n > 0 && n < sizeof word) {
      memcpy(word, e, n);
      word[n] = 0;
      optone(word, o);
    }
    e += n;
  }
}

// the editor when -T names none: the user's own, else EDLIN
void opteditor() {
  const char *e = getenv("VISUAL");
  if (!e || !*e) e = getenv("EDITOR");
  snprintf(Texted, sizeof Texted, "%s", e && *e ? e : "EDLIN");
}

void optread(int argc, char **argv, Options *o) {
  opteditor();
  optenv(o);
  for (int i = 1; i < argc; i++) optone(argv[i], o);
}

// an option that does not fit 16 bits, or is not positive, gets no area
int16_t optsize(int32_t v) { return (v < 1 || v > 32767) ? -1 : (int16_t)v; }

int areafail(const char *japanese, const char *english) {
  errshow("interini", japanese, english);
  return 1;
}

void onsigint(int) { Intflag = 1; }

// SIGTERM, SIGHUP and SIGQUIT end the interpreter through its shutdown,
// which restores the terminal and writes out every stream. A second one
// while that has not happened yet ends the process at once.
#ifndef TAV_INERT
void onsigend(int sig) {
  if (Intend) _exit(128 + sig);
  Intend = sig;
  Intflag = 1;
}
#endif

// the fuzzing build leaves these signals to the fuzzer
void endarm() {
#ifndef TAV_INERT
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onsigend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
#endif
}

// the exit code of an interpreter ended by Intend; reported once here
int16_t endcode(int16_t code) {
  if (Intend == INTOUTPUT) {
    fprintf(Errstream, "tav: can't write standard output: %s\n", strerror(conouterr()));
    fflush(Errstream);
    return code > 0 ? code : 1;
  }
  return Intend > 0 ? (int16_t)(128 + Intend) : code;
}

// A console read that failed counts as the end of the input, after one line
// naming the error; true when the console's input has ended either way.
bool coninputended() {
  FILE *in = Lftstd.stream[INP];
  if (!in) return true;
  if (feof(in)) return true;
  if (!ferror(in) || !conreaderr()) return false;
  fprintf(Errstream, "tav: can't read standard input: %s\n", strerror(conreaderr()));
  fflush(Errstream);
  return true;
}
void intarm() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onsigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read in progress returns at once
  sigaction(SIGINT, &sa, nullptr);
}

void interprompt() {
  errsettle();
  Value *w = evalvar(Promptname);
  if (!w || !isname(*w)) return;
  int32_t s = valstr(*w);
  if (nstused(s)) conask(curin, curout, (const char *)nstptr(s), (size_t)nstlen(s));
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
  // the string numbers of #cfi and #cfo are kept, like those of the others
  basval("#cfi", NIL);
  basval("#cfo", NIL);
  v = mkval(STRING, nstmake("\n\033[7mTAV\033[0m "));
  Promptname = basval("#prompt", v);
  celfree(&v);
}

}  // namespace

Value lsprelease(Value, Value *) { return mkval(STRING, nstmake(Tavversion)); }

int interini(int argc, char **argv) {
  Options o;
  optread(argc, argv, &o);
  if (nstini(o.nums, o.ebytes, o.ebytes - 512)) return areafail("ＮＳＴメモリ不足", "no space NST area");
  if (celini(o.cells)) return areafail("セルメモリ不足", "no space cell area");
  if (hshini(o.hash)) return areafail("ハッシュメモリ不足", "no space hash area");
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
      while (Estate < 0 && !Intend) {
        inter();
        // the console's own input has ended: nothing more will come
        if (Estate == -2 && coninputended()) Estate = 0;
      }
      break;
    } catch (Interrupt &) {
      if (Intend) break;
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
  errsettle();
  if (curout) fflush(curout);
  Intflag = 0;  // a failed flush raises it: nothing is left to interrupt
  probe("exit");
  penend();
  timstop();
  prtclose();
  interend();
  return endcode(Estate);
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
  endarm();
  for (int i = 1; i < argc && !Intend; i++) {
    if (argv[i][0] == '-') continue;
    FILE *f = srcopenarg(argv[i]);
    if (!f) continue;
    curin = f;
    curout = nullptr;
    try {
      inter();
    } catch (Interrupt &) {  // only an ending signal raises it here
    }
    fclose(f);
    if (Estate >= 0) break;  // the file said bye: no console at all
  }
  return intersig(0);
}

namespace {
void interruptsignals(sigset_t *set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGHUP);
  sigaddset(set, SIGQUIT);
}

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
  try {
    inter();
  } catch (Interrupt &) {  // only an ending signal or failed output raises it here
  }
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
  endarm();
  int code = -1;
  for (int i = 0; i < nsteps && Estate < 0 && code < 0 && !Intend; i++) code = interstep(&steps[i]);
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
  interruptsignals(&set);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  RunArgs *r = (RunArgs *)p;
  r->code = runone(r);
  return nullptr;
}
}  // namespace

namespace {
// Stack bytes one level of each nesting may take at most (measured with a
// margin); on a small stack the bounds shrink to fit it.
enum : size_t { EVALLEVELBYTES = 2048, DECLEVELBYTES = 512, STACKRESERVE = 256 * 1024 };

void smallstack() {
  struct rlimit rl;
  size_t bytes = 8ul * 1024 * 1024;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) bytes = rl.rlim_cur;
  bytes = bytes > 2 * STACKRESERVE ? bytes - STACKRESERVE : bytes / 2;
  // the reader and eval never nest into each other: each may have it all
  size_t e = bytes / EVALLEVELBYTES, d = bytes / DECLEVELBYTES;
  if (e < (size_t)Evalmaxdepth) Evalmaxdepth = (int32_t)e;
  if (d < (size_t)Decmaxdepth) Decmaxdepth = (int32_t)d;
  fprintf(Errstream,
          "tav: no room for the large stack; evaluation nests at most %d deep, reading %d\n",
          (int)Evalmaxdepth, (int)Decmaxdepth);
  fflush(Errstream);
}
}  // namespace

int interrun(int argc, char **argv, const InterStep *steps, int nsteps) {
  enum : size_t { STACKBYTES = 1024ul * 1024 * 1024 };
  RunArgs r{argc, argv, steps, nsteps, 0};
  // the interrupt and the ending signals go to the interpreter's thread
  // alone, which is woken from its wait by them
  sigset_t set, old;
  interruptsignals(&set);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, STACKBYTES);
  pthread_t t;
  if (pthread_create(&t, &attr, interthread, &r) != 0) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    smallstack();
    r.code = runone(&r);  // no big stack to be had: run here
  } else {
    pthread_join(t, nullptr);
  }
  pthread_attr_destroy(&attr);
  return r.code;
}
