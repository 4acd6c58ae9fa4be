// fileops.cpp - the file builtins: streams opened by programs, read and
// written by byte and by line through the open-file table.
//
// The mode text goes to fopen as it is; a stream opened here carries its
// bytes unchanged in both directions (no line-end or code translation).
// An unusable handle is reported by the table, which hands back the
// screen's stream, and the builtin carries on with that. A write that does
// not reach the file (a full disk, the file-size limit) is reported and
// yields unk, by the call that met it or else by close.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/report.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "text/text.h"

namespace {

enum { FILENAMEMAX = 64 };  // file name and mode: 63 bytes each at most

// the access of a handle follows the mode text exactly; a mode fopen takes
// but this list does not name gives a handle that can only be positioned
// and closed
int16_t modeaccess(const char *mode) {
  static const char *const reads[] = {"r", "rb"};
  static const char *const writes[] = {"w", "a", "wb", "ab"};
  static const char *const both[] = {"r+", "w+", "a+", "r+b", "w+b", "a+b"};
  for (const char *m : reads)
    if (!strcmp(mode, m)) return 1;
  for (const char *m : writes)
    if (!strcmp(mode, m)) return 2;
  for (const char *m : both)
    if (!strcmp(mode, m)) return 3;
  return 0;
}

// the handle a value names, or the default when it is no NUMBER
inline int16_t handleof(Value v, int16_t dflt) { return isnumber(v) ? val16(v) : dflt; }

// positions travel as NUMBERs; one past their range reads as a failure
Value position(long at) {
  const long most = (1L << 27) - 1;
  return mknum(at < 0 || at > most ? -1 : (int32_t)at);
}

// The fuzzing build opens regular files for reading only: nothing is
// written, and no device or pipe can make a read wait.
bool inertopen([[maybe_unused]] const char *name, [[maybe_unused]] const char *mode) {
#ifdef TAV_INERT
  struct stat st;
  return (!strcmp(mode, "r") || !strcmp(mode, "rb")) && stat(name, &st) == 0 &&
         S_ISREG(st.st_mode);
#else
  return true;
#endif
}

// Bytes written by fputc and fputs leave the stream's buffer before the
// builtin answers, so the call whose bytes are refused is the one that
// says so. Once reported, the stream's error mark is cleared: close then
// reports only failures of writes that do not check (print to a file).
bool wrote(FILE *stream, bool put) {
  if (fflush(stream) == 0 && put) return true;
  clearerr(stream);
  return false;
}

// A text made while every string number was taken holds number 0, which
// all such creations share: its bytes are whichever came last, so it names
// no file and no mode
bool sharednumber(Value v) { return valstr(v) == 0; }

Value cantwrite(const char *routine) {
  errshow(routine, "ファイルに書けない", "file can't write");
  return UNKNOWN;
}

}  // namespace

Value lspopen(Value args, Value *temps) {
  Value name = eval(basarg(args, 0), temps);
  if (!isname(name) || sharednumber(name)) {
    errshow("lspopen", "ファイル名がシンボルでない", "file name to be string");
    return UNKNOWN;
  }
  Value mode = eval(basarg(args, 1), temps);
  if (!isname(mode) || sharednumber(mode)) {
    errshow("lspopen", "モードがシンボルでない", "mode to be string");
    return UNKNOWN;
  }
  char fname[FILENAMEMAX], fmode[FILENAMEMAX];
  if (nstgcs(valstr(name), fname, FILENAMEMAX) < 0) fname[0] = 0;
  if (nstgcs(valstr(mode), fmode, FILENAMEMAX) < 0) fmode[0] = 0;
  errno = 0;
  FILE *stream = inertopen(fname, fmode) ? fopen(fname, fmode) : nullptr;
  if (!stream) {
    int err = errno;
    errshow("lspopen", "ファイルが開けない", "file can't open");
    errreason(err);
    return UNKNOWN;
  }
  int16_t h = lftput(stream, modeaccess(fmode));
  // a full table has reported and given the screen's handle: the stream
  // just opened belongs to no one, so it is closed again
  if (h == OUT) fclose(stream);
  return mknum(h);
}

Value lspclose(Value args, Value *temps) {
  Value v = eval(basarg(args, 0), temps);
  if (!isnumber(v)) return NIL;
  if (!lftcut(val16(v))) return cantwrite("lspclose");
  return v;
}

Value lspftell(Value args, Value *temps) {
  Value v = eval(basarg(args, 0), temps);
  if (!isnumber(v)) return NIL;
  return position(ftell(lftget(val16(v), LFTANY)));
}

Value lspfseek(Value args, Value *temps) {
  Value h = eval(basarg(args, 0), temps);
  Value at = eval(basarg(args, 1), temps);
  if (!isnumber(h) || !isnumber(at)) return NIL;
  FILE *stream = lftget(val16(h), LFTANY);
  return fseek(stream, (long)valpay(at), SEEK_SET) == 0 ? TRUE : NIL;
}

Value lspfputc(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspfputc");
  Value c = eval(basarg(args, 0), temps);
  Value h = eval(basarg(args, 1), temps);
  FILE *stream = lftget(handleof(h, OUT), 2);
  if (isnumber(c) && !wrote(stream, putc(valpay(c) & 0xFF, stream) != EOF))
    return cantwrite("lspfputc");
  return c;
}

Value lspfgetc(Value args, Value *temps) {
  FILE *stream = lftget(INP, 1);
  if (islist(args)) {
    Value h = eval(basarg(args, 0), temps);
    if (isnumber(h)) stream = lftget(val16(h), 1);
  }
  int c = getc(stream);
  return mknum(c == EOF ? -1 : c);
}

Value lspfputs(Value args, Value *temps) {
  if (!islist(args)) return basfew("lspfputs");
  Value s = eval(basarg(args, 0), temps);
  Value h = eval(basarg(args, 1), temps);
  FILE *stream = lftget(handleof(h, OUT), 2);
  if (isname(s) && !wrote(stream, nstwrite(stream, valstr(s)))) return cantwrite("lspfputs");
  return s;
}

Value lspfgets(Value args, Value *temps) {
  FILE *stream = lftget(INP, 1);
  if (islist(args)) {
    Value h = eval(basarg(args, 0), temps);
    if (isnumber(h)) stream = lftget(val16(h), 1);
  }
  return mkval(STRING, nstgets(stream));
}
