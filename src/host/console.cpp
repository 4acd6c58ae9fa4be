// console.cpp - the console set up and ended: the terminal's code chosen,
// the standard streams made, everything flushed and given back at the end.
#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "host/conpriv.h"

FILE *Coninp;
FILE *Conout;
void (*Conidle)();
FILE *Conerr;
FILE *Conrep;
FILE *Conaux;
FILE *Conprn;

using namespace conpriv;

namespace conpriv {

ConMode Mode = CONSJIS;

bool codesetutf8() {
  const char *cs = nl_langinfo(CODESET);
  return cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0);
}

// The codeset a locale's name asks for ("ja_JP.UTF-8"), for a locale that is
// not installed: LC_ALL, LC_CTYPE, LANG, the first that is set.
bool nameutf8() {
  static const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char *v : vars) {
    const char *name = getenv(v);
    if (!name || !*name) continue;
    const char *dot = strchr(name, '.');
    if (!dot) return false;
    size_t n = strcspn(dot + 1, "@");
    return (n == 5 && strncasecmp(dot + 1, "UTF-8", 5) == 0) || (n == 4 && strncasecmp(dot + 1, "UTF8", 4) == 0);
  }
  return false;
}

// TAV_CONSOLE: 0 sjis, 1 utf-8, 2 auto, -1 not understood
int modeasked(const char *v) {
  static const struct {
    const char *name;
    int mode;
  } names[] = {{"utf-8", 1}, {"utf8", 1},  {"sjis", 0}, {"shift-jis", 0},
               {"cp932", 0}, {"auto", 2}, {"", 2}};
  if (!v) return 2;
  for (const auto &n : names)
    if (strcasecmp(v, n.name) == 0) return n.mode;
  return -1;
}

// The device or file an environment variable names, opened so that the
// open cannot wait for ever (a FIFO nobody reads); one that cannot be opened
// is reported once, and /dev/null stands in for it.
FILE *plainopen(const char *env, int flags, const char *mode, const char *fallmode) {
  const char *name = getenv(env);
  if (!name || !*name) return fopen("/dev/null", fallmode);
  int fd = fileopen(name, flags);
  FILE *fp = nullptr;
  if (fd >= 0) {
    fp = fdopen(fd, mode);
    if (!fp) close(fd);
  }
  if (fp) return fp;
  fprintf(stderr, "tav: %s=%s can't be opened (%s); /dev/null stands in for it\n", env, name,
          strerror(errno));
  return fopen("/dev/null", fallmode);
}

// Makes the streams still missing; those that exist take the new mode.
void makestreams() {
  bool conv = Mode == CONUTF8;
  // the editor draws on standard output, so both must be the terminal
  Edwanted = conv && isatty(0) && isatty(1);
  if (Conin) {
    Conin->conv = conv;
    Conin->edit = Edwanted;
  } else if ((Conin = inslot()) != nullptr) {
    Coninp = inopen(Conin, 0, conv, Edwanted);
    if (!Coninp) Conin = nullptr;
  }
  for (int k = 0; k < 3; ++k) {
    if (Outcon[k]) {
      Outcon[k]->conv = conv;
      continue;
    }
    OutCk *c = outslot();
    if (!c) continue;
    int buffering = k == 0 ? (isatty(1) ? _IOLBF : _IOFBF) : _IONBF;
    *Outfile[k] = outopen(c, k == 0 ? 1 : 2, conv, buffering);
    if (*Outfile[k]) Outcon[k] = c;
  }
  if (!Conaux) Conaux = plainopen("TAV_AUX", O_RDWR, "r+b", "r+b");
  if (!Conprn) Conprn = plainopen("TAV_PRN", O_WRONLY | O_CREAT | O_APPEND, "ab", "wb");
}

}  // namespace conpriv

int conini() {
  bool loaded = setlocale(LC_CTYPE, "") != nullptr;
  const char *v = getenv("TAV_CONSOLE");
  int asked = modeasked(v);
  if (asked < 0) {
    fprintf(stderr, "tav: TAV_CONSOLE=%s is not understood; use utf-8, sjis or auto\n", v);
    return -1;
  }
  // a locale that is not installed still says by its name what the
  // terminal speaks
  bool utf8 = asked == 2 ? (loaded ? codesetutf8() : nameutf8()) : asked == 1;
  Mode = utf8 ? CONUTF8 : CONSJIS;
  // the line editor measures and draws characters by the locale
  if (utf8 && isatty(0) && isatty(1) && !codesetutf8()) setlocale(LC_CTYPE, "C.UTF-8");
  makestreams();
  return 0;
}

void conend() {
  FILE *outs[] = {Conout, Conerr, Conrep, Conaux, Conprn};
  for (FILE *fp : outs)
    if (fp) fflush(fp);
  for (OutCk *c : Outcon)
    if (c) outpending(c);
  edend();
}

ConMode conmode() { return Mode; }
