// inter.cpp - the top level: start-up, the loop, the files and texts of the
// command line, the console driver and the shutdown.
#include "main/inter.h"

#include <unistd.h>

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

// the editor when -T names none: the user's own, else EDLIN
void editordefault() {
  const char *e = getenv("VISUAL");
  if (!e || !*e) e = getenv("EDITOR");
  conoutside(e && *e ? e : "EDLIN", Texted, sizeof Texted);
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
// while that has not happened yet ends the process at once. SIGINT does the
// same until the console is there to go back to (a script, the files of
// the command line): then the console's interrupt takes it over.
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
  sigaction(SIGINT, &sa, nullptr);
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

// one form evaluated and everything it made released, the form too; an
// interrupt releases them as it passes
void interone(Value *form, bool print) {
  Value temps = NIL, r = NIL;
  bool evaltext = Evalin && curin == Evalin;
  FILE *out = evaltext ? Evalout : curout;
  try {
    r = eval(*form, &temps);
    // a form that said bye has no result to show on its own line
    if (evaltext && (*form == EOL || Estate >= 0)) out = nullptr;
    if (print && out) celprt(out, r);
    if (print && out && evaltext) fputc('\n', out);
  } catch (Interrupt &) {
    celfree(&r);
    celfree(&temps);
    celfree(form);
    throw;
  }
  celfree(&r);
  celfree(&temps);
  celfree(form);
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

int interini(const Cmdline &c) {
  if (c.manual[0]) conoutside(c.manual, Manufn, sizeof Manufn);
  if (c.editor[0])
    conoutside(c.editor, Texted, sizeof Texted);
  else
    editordefault();
  if (nstini(c.nums, c.ebytes, c.ebytes - 512)) return areafail("ＮＳＴメモリ不足", "no space NST area");
  if (celini(c.cells) || decini(c.cells)) return areafail("セルメモリ不足", "no space cell area");
  if (hshini(c.hash)) return areafail("ハッシュメモリ不足", "no space hash area");
  if (xltini(optsize(c.xlts))) return areafail("ＸＬＴメモリ不足", "no space XLT area");
  if (penarea(optsize(c.pens))) return areafail("Ｐｅｎメモリ不足", "no space Pen area");
  if (midarea(optsize(c.queues))) return areafail("Ｍｉｄｉｑメモリ不足", "no space Midiq area");
  Lsplev = 0;
  Lsptrc = 0;
  hshkeys();
  objini();
  lftini();
  *celword(0) = NIL;
  return 0;
}

namespace {

// In a run of ours, the place of the reports is the source's name and the
// line the next form begins on; true when the top level reads such a source
bool interwhere() {
  DecSource *d = Decsource;
  if (!Errstrict || !d || d->stream != curin) {
    errplace(nullptr);
    return false;
  }
  char where[300];
  snprintf(where, sizeof where, "%s:%d", d->name, (int)d->formline);
  errplace(where);
  return true;
}

bool interplace() {
  if (Decsource) Decsource->formline = Decsource->lines;
  return interwhere();
}

// a line of its own for a mistake in a source's text: "name:line: what"
void intermistake(int32_t line, const char *japanese, const char *english) {
  char text[400];
  snprintf(text, sizeof text, "%s:%d: %s\n", Decsource->name, (int)line,
           Errmid == 0 ? msgsjis(japanese) : english);
  errnote(text);
}

// a ) that closes nothing, at the top level, is said and passed over
bool interstray(char **pos) {
  decskip(pos);
  char *end;
  if (dectok(*pos, &end) != DCLOSE) return false;
  *pos = end;
  intermistake(Decsource->formline, "開いていない括弧を閉じている", "this ) closes nothing");
  return true;
}

// an expression the end of the source closed is said, not evaluated
void interunclosed(Value *form) {
  celfree(form);
  intermistake(Decsource->formline, "ここで始まった式が閉じていない",
               "expression opened here is not closed");
}

}  // namespace

void inter() {
  char buf[DECLINE];
  Estate = -1;
  while (Estate == -1) {
    if (islist(*celword(0))) {
      Value form = celdup(*celword(0));
      interone(&form, false);
      continue;
    }
    if (curout) interprompt();
    decread(buf);
    char *pos = buf;
    bool placed = Errstrict && interplace();
    while (*pos) {
      if (placed) {
        interplace();
        if (interstray(&pos)) continue;
      }
      int16_t depth = 0;
      Value form = dec(&pos, &depth);
      decrebase(&pos, buf);
      if (placed && Decunclosed) {
        interunclosed(&form);
        continue;
      }
      interone(&form, true);
      errplacedone();
    }
  }
}

void interfile(FILE *f, bool logged, const char *name) {
  DecSource source{f, name, 0, 0};
  struct Restore {
    FILE *file, *in, *out;
    DecSource *source;
    ~Restore() {
      curin = in;
      curout = out;
      fclose(file);
      Decsource = source;
      interwhere();  // the reports go on at the place of the form that loaded it
    }
  } saved{f, curin, curout, Decsource};
  curin = f;
  Decsource = &source;
  if (!logged) curout = nullptr;
  inter();
  if (Estate == -2) Estate = -1;
}

// The console driver. An interrupt unwinds to it, which abandons the
// evaluation and shows the prompt again; its loop, not recursion, keeps the
// stack flat.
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
  decend();
  nstend();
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

FILE *stepopen(const CmdStep *s) {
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
int interstep(const CmdStep *s) {
  FILE *f = stepopen(s);
  // an ending signal while the open waits (a FIFO with no writer yet) is
  // the shutdown, not a file that can't be opened
  if (!f && Intend) return -1;
  if (!f) return s->kind == STEPFILE ? -1 : cantopen(s->text);
  FileSlot *inp = lftslot(INP);
  FILE *keep = inp->stream;
  if (s->kind == STEPSTDIN) inp->stream = f;
  curin = f;
  curout = nullptr;
  Evalin = s->kind == STEPEVAL ? f : nullptr;
  Evalout = lftslot(OUT)->stream;
  // the name as reports give it: in the string area's code
  char name[1024];
  conoutside(s->kind == STEPEVAL ? "--eval" : s->text, name, sizeof name);
  DecSource source{f, name, 0, 0};
  Decsource = &source;
  try {
    inter();
  } catch (Interrupt &) {  // only an ending signal or failed output raises it here
  }
  Decsource = nullptr;
  errplacedone();
  errplace(nullptr);
  Evalin = nullptr;
  fflush(Evalout);
  inp->stream = keep;
  fclose(f);
  if (Estate == -2) Estate = -1;
  return -1;
}

// The files of the command line, each run silently; one that can't be
// opened is passed over, and one that says bye ends the run before the
// console.
void consolefiles(const Cmdline &c) {
  for (int i = 0; i < c.nsteps && !Intend; i++) {
    FILE *f = srcopenarg(c.steps[i].text);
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
}

// the steps of a script run, then the end without a console: the code bye
// gave, else 1 when any report was made (the shutdown's too), else 0
int scriptsteps(const Cmdline &c) {
  int code = -1;
  for (int i = 0; i < c.nsteps && Estate < 0 && code < 0 && !Intend; i++) code = interstep(&c.steps[i]);
  int16_t e = intershut();
  if (code >= 0) return code;
  return e >= 0 ? e : errcount() > 0 ? 1 : 0;
}

}  // namespace

int intermain(const Cmdline &c) {
  if (interini(c)) return 1;
  basall();
  interglobals();
  Estate = -1;
  endarm();
  Sysargs = c.args;
  Sysnargs = c.nargs;
  Errstrict = c.script;
  if (c.script) return scriptsteps(c);
  consolefiles(c);
  return intersig(0);
}
