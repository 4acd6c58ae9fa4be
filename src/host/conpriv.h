// conpriv.h - the console's own half, shared by its files and by nothing
// else: the stream records, the converters, the line editor's state.
#pragma once

#include <histedit.h>
#include <iconv.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cwchar>

#include "host/console.h"

namespace conpriv {

// the terminal's code, as conini found it (console.cpp)
extern ConMode Mode;

// ---- conversions (conconv.cpp) ----
const iconv_t NOCONV = reinterpret_cast<iconv_t>(-1);
// Converts as much as fits, a byte iconv refuses copied as it is; with tail
// given, a character left unfinished at the end waits there, counted. The
// converter is asked of open (sjistoutf8 or sjisfromutf8) at the first byte
// outside ASCII, so a run that writes only ASCII never loads one.
size_t convert(iconv_t (*open)(), const char *in, size_t n, char *out, size_t outsize,
               size_t *tail = nullptr);
// What is typed or piped in, into Shift-JIS: as convert, but a character
// with no Shift-JIS form becomes ?, said once for the line it is on; bytes
// that are not UTF-8 go on as they are.
size_t inputsjis(const char *in, size_t n, char *out, size_t outsize);
// bytes that are not UTF-8 travel through the line editor as U+DC80 to U+DCFF
constexpr wchar_t RAWBYTE = 0xdc00;
size_t utf8one(const unsigned char *p, size_t n, wchar_t *wc);
size_t utf8put(wchar_t w, char *out);

// ---- writing (conwrite.cpp) ----
struct OutCk {
  bool used;
  bool conv;
  int fd;
  int pend;
};
extern OutCk *Outcon[3];
extern FILE **const Outfile[3];
int writeall(int fd, const char *p, size_t n);
int outpending(OutCk *c);
OutCk *outslot();
FILE *outopen(OutCk *c, int fd, bool conv, int buffering);

// ---- reading (conread.cpp) ----
constexpr size_t STAGE = 2048;
struct InCk {
  bool used;
  bool conv;
  bool edit;  // lines come from the line editor
  bool intr;  // the last read gave up on the interrupt flag
  bool noread;  // the descriptor was opened for writing only
  int err;      // the error of the last read that failed (0: none)
  int fd;
  char stage[STAGE];
  size_t head, tail;
  unsigned char carry[4];
  size_t ncarry;
  const wchar_t *wl;  // the part of the editor's line not yet staged
  size_t wn;
};
extern InCk *Conin;
ssize_t readwait(InCk *c, void *buf, size_t n);
size_t utf8tail(const unsigned char *buf, size_t n);
void stageset(InCk *c, size_t n);
ssize_t fillplain(InCk *c);
void inreset(InCk *c);
InCk *inslot();
FILE *inopen(InCk *c, int fd, bool conv, bool edit);

// ---- the line editor (conedit.cpp) ----
extern bool Edfailed;
extern bool Edwanted;
extern size_t Ednbytes;
extern bool Edmore;
void edwatch();
ssize_t filledit(InCk *c);
ssize_t stagewide(InCk *c);
void edend();

}  // namespace conpriv
