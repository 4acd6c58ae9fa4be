// source.cpp - source files for the top level. Their code is chosen once:
// a file is looked at whole, standard input by its first part that is not
// ASCII. UTF-8 text becomes Shift-JIS a line at a time; a character with
// no Shift-JIS form is reported with its line number and reads as "?".
#include "host/source.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/interrupt.h"
#include "core/report.h"
#include "core/sjis.h"
#include "host/console.h"

namespace {

SrcMode Mode = SRCAUTO;

// a line is taken in parts of at most this many bytes; Shift-JIS never
// takes more bytes than the UTF-8 it comes from, so a part fits the stage
constexpr size_t SRCPART = 4096;
constexpr int SRCMAX = 32;  // as many as the DOS text streams

struct SrcFile {
  FILE *under;    // the DOS text stream; nullptr marks a free record
  SrcMode mode;   // SRCAUTO until the code is known
  bool start;     // the byte-order mark and the #! line are still to be seen
  bool skipping;  // inside the #! line
  long line;      // the line of the next byte taken
  long nulline;   // the last line a NUL byte was said on
  char carry[4];  // the start of a UTF-8 character cut by the end of a part
  size_t ncarry;
  char stage[SRCPART + 4];
  size_t head, tail;
  char label[PATH_MAX];
};

SrcFile Srcfile[SRCMAX];

bool isbyteorder(const char *p, size_t n) {
  return n >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0;
}

// Checks UTF-8 from p on: the bytes of whole valid characters, stopping at
// an unfinished character at the end or at a byte that is not UTF-8 (bad
// is then set). multi is set when a multi-byte character was passed.
size_t utf8valid(const char *p, size_t n, bool *multi, bool *bad) {
  size_t i = 0;
  while (i < n) {
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      continue;
    }
    long code;
    size_t k = conutf8char(p + i, n - i, &code);
    if (k == 0) break;
    if (code < 0) {
      *bad = true;
      break;
    }
    *multi = true;
    i += k;
  }
  return i;
}

// The whole file, up to its end or a 0x1A: 1 when it is UTF-8 for auto.
int scanfile(FILE *raw) {
  char buf[8192 + 4];
  size_t keep = 0;
  bool multi = false, bad = false;
  for (;;) {
    if (Intflag) return 0;  // a signal: the read that follows unwinds at once
    size_t r = fread(buf + keep, 1, 8192 - keep, raw);
    size_t n = keep + r;
    bool end = r == 0;
    const void *sub = memchr(buf + keep, 0x1a, r);
    if (sub) {
      n = static_cast<size_t>(static_cast<const char *>(sub) - buf);
      end = true;
    }
    size_t i = utf8valid(buf, n, &multi, &bad);
    if (bad) return 0;
    keep = n - i;
    if (end) return keep == 0 && multi;
    memmove(buf, buf + i, keep);
  }
}

SrcMode chosenfor(const char *path) {
  if (Mode != SRCAUTO) return Mode;
  struct stat st;
  // a pipe or a device is not read ahead: it is judged as it comes
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return SRCAUTO;
  FILE *raw = fopen(path, "rb");
  if (!raw) return SRCAUTO;
  int utf8 = scanfile(raw);
  fclose(raw);
  return utf8 ? SRCUTF8 : SRCSJIS;
}

void report(SrcFile *f, long line, long code) {
  if (code < 0)
    errshowf("srcread", "%s %ld行目: UTF-8でないバイト %02lX を ? として読む",
             "%s line %ld: byte %02lX is not UTF-8; read as ?", f->label, line, -code);
  else
    errshowf("srcread", "%s %ld行目: U+%04lX はシフトJISにない文字; ? として読む",
             "%s line %ld: U+%04lX has no Shift-JIS form; read as ?", f->label, line, code);
  errplaced();
}

// One character, its UTF-8 at p (k bytes), into Shift-JIS at out.
size_t tosjis(const char *p, size_t k, char *out) {
  iconv_t Tocp932 = sjisfromutf8();
  if (Tocp932 == SJISNOCONV) return 0;
  char *ip = const_cast<char *>(p), *op = out;
  size_t il = k, ol = 2;
  if (iconv(Tocp932, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
    iconv(Tocp932, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  return static_cast<size_t>(op - out);
}

// Converts a part into the stage. An unfinished character at the end waits
// in carry for the next part unless the input has ended.
void convert(SrcFile *f, const char *p, size_t n, bool end) {
  size_t o = 0, i = 0;
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {
      f->stage[o++] = p[i++];
      if (b == '\n') ++f->line;
      continue;
    }
    long code;
    size_t k = conutf8char(p + i, n - i, &code);
    if (k == 0 && !end) {
      f->ncarry = n - i;
      memcpy(f->carry, p + i, f->ncarry);
      break;
    }
    if (k == 0 || code < 0) {
      report(f, f->line, -static_cast<long>(b));
      f->stage[o++] = '?';
      ++i;
      continue;
    }
    size_t m = tosjis(p + i, k, f->stage + o);
    if (m == 0) {
      report(f, f->line, code);
      f->stage[o++] = '?';
    }
    o += m;
    i += k;
  }
  f->head = 0;
  f->tail = o;
}

void copyplain(SrcFile *f, const char *p, size_t n) {
  memcpy(f->stage, p, n);
  for (size_t i = 0; i < n; ++i)
    if (p[i] == '\n') ++f->line;
  f->head = 0;
  f->tail = n;
}

// The #! line is dropped up to its newline, which stays: lines keep their
// numbers. Returns the bytes of the part that are left after it.
size_t skipfirst(SrcFile *f, const char **p, size_t n) {
  const void *nl = memchr(*p, '\n', n);
  if (!nl) return 0;
  f->skipping = false;
  size_t cut = static_cast<size_t>(static_cast<const char *>(nl) - *p);
  *p += cut;
  return n - cut;
}

// Takes the next line, or part of a line, into the stage: 1 when something
// was taken (the stage may still be empty), 0 at the end, -1 on an error.
int fill(SrcFile *f) {
  char raw[SRCPART + 4];
  size_t n = f->ncarry;
  memcpy(raw, f->carry, n);
  f->ncarry = 0;
  bool end = false;
  int c = 0;
  while (n < SRCPART && (c = getc(f->under)) != EOF) {
    raw[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  end = c == EOF;
  if (n == 0) return ferror(f->under) ? -1 : 0;
  // a NUL would end the line for the reader: it is read as a blank, said
  // once for its line (a part is never more than one line)
  for (size_t i = 0; i < n; i++)
    if (raw[i] == 0) {
      raw[i] = ' ';
      if (f->nulline != f->line)
        errshowf("srcread", "%s %ld行目: NULバイトを空白として読む", "%s line %ld: a NUL byte read as a blank",
                 f->label, f->line);
      errplaced();
      f->nulline = f->line;
    }
  const char *p = raw;
  if (f->start) {
    f->start = false;
    if (f->mode != SRCSJIS && isbyteorder(p, n)) {
      f->mode = SRCUTF8;
      p += 3;
      n -= 3;
    }
    f->skipping = n >= 2 && p[0] == '#' && p[1] == '!';
  }
  if (f->skipping) n = skipfirst(f, &p, n);
  if (f->mode == SRCAUTO) {  // undecided while only ASCII has come
    bool multi = false, bad = false;
    size_t ok = utf8valid(p, n, &multi, &bad);
    if (bad || (ok < n && end)) {
      f->mode = SRCSJIS;
    } else if (multi) {
      f->mode = SRCUTF8;
    } else if (ok < n) {  // a character cut by the end of the part: judged with the next
      f->ncarry = n - ok;
      memcpy(f->carry, p + ok, f->ncarry);
      n = ok;
    }
  }
  if (f->mode == SRCUTF8)
    convert(f, p, n, end);
  else
    copyplain(f, p, n);
  return 1;
}

ssize_t srcreadpart(void *cookie, char *buf, size_t size) {
  SrcFile *f = static_cast<SrcFile *>(cookie);
  while (f->head == f->tail) {
    int r = fill(f);
    if (r <= 0) return r;
  }
  size_t n = f->tail - f->head;
  if (n > size) n = size;
  memcpy(buf, f->stage + f->head, n);
  f->head += n;
  return static_cast<ssize_t>(n);
}

int srcclose(void *cookie) {
  SrcFile *f = static_cast<SrcFile *>(cookie);
  int r = fclose(f->under);
  f->under = nullptr;
  return r;
}

// Wraps a DOS text stream; on failure the stream is closed.
FILE *wrap(FILE *dos, SrcMode mode, const char *label) {
  if (!dos) return nullptr;
  SrcFile *f = nullptr;
  for (SrcFile &s : Srcfile)
    if (!s.under) {
      f = &s;
      break;
    }
  if (!f) {
    fclose(dos);
    errno = EMFILE;
    return nullptr;
  }
  f->under = dos;
  f->mode = mode;
  f->start = true;
  f->skipping = false;
  f->line = 1;
  f->nulline = 0;
  f->ncarry = 0;
  f->head = f->tail = 0;
  snprintf(f->label, sizeof f->label, "%s", label);
  cookie_io_functions_t io = {srcreadpart, nullptr, nullptr, srcclose};
  FILE *fp = fopencookie(f, "r", io);
  if (!fp) {
    fclose(dos);
    f->under = nullptr;
  }
  return fp;
}

FILE *openas(const char *name, const char *label) {
  char path[PATH_MAX];
  if (conresolve(name, path, sizeof path) != 0) snprintf(path, sizeof path, "%s", name);
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {  // opens, yet never reads
    errno = EISDIR;
    return nullptr;
  }
  SrcMode mode = chosenfor(path);
  return wrap(condosopen(name), mode, label);
}

FILE *wrapstream(FILE *under, SrcMode mode, const char *label) {
  FILE *dos = condosfile(under);
  if (!dos) {
    fclose(under);
    return nullptr;
  }
  return wrap(dos, mode, label);
}

}  // namespace

int srcini() {
  static const struct {
    const char *name;
    SrcMode mode;
  } names[] = {{"auto", SRCAUTO},   {"", SRCAUTO},     {"sjis", SRCSJIS}, {"shift-jis", SRCSJIS},
               {"cp932", SRCSJIS},  {"utf-8", SRCUTF8}, {"utf8", SRCUTF8}};
  const char *v = getenv("TAV_SOURCE");
  Mode = SRCAUTO;
  if (!v) return 0;
  for (const auto &n : names)
    if (strcasecmp(v, n.name) == 0) {
      Mode = n.mode;
      return 0;
    }
  fprintf(stderr, "tav: TAV_SOURCE=%s is not understood; use auto, sjis or utf-8\n", v);
  return -1;
}

SrcMode srcmode() { return Mode; }

void srcsetmode(SrcMode mode) { Mode = mode; }

int srcisutf8(const char *p, size_t n, bool partial) {
  bool multi = false, bad = false;
  size_t ok = utf8valid(p, n, &multi, &bad);
  return !bad && multi && (ok == n || partial) ? 1 : 0;
}

FILE *srcopen(const char *name) { return openas(name, name); }

FILE *srcopenarg(const char *name) {
  // reports are Shift-JIS inside: a name typed in UTF-8 is taken into it
  char label[PATH_MAX];
  conoutside(name, label, sizeof label);
  return openas(name, label);
}

FILE *srcstream(FILE *under, const char *label) { return wrapstream(under, Mode, label); }

FILE *srctext(const char *text, const char *label) {
  size_t n = strlen(text);
  static char empty[] = "\n";
  FILE *mem = n ? fmemopen(const_cast<char *>(text), n, "r") : fmemopen(empty, 1, "r");
  if (!mem) return nullptr;
  SrcMode mode = Mode;
  if (mode == SRCAUTO) mode = srcisutf8(text, n, false) ? SRCUTF8 : SRCSJIS;
  return wrapstream(mem, mode, label);
}
