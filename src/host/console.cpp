// console.cpp - the console streams: Shift-JIS inside, the terminal's code
// outside, console lines through the line editor when a person types them.
#include "host/console.h"

#include "core/files.h"
#include "core/interrupt.h"
#include "core/sjis.h"
#include "core/strings.h"
#include "host/complete.h"
#include "host/history.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <histedit.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio_ext.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

FILE *Coninp;
FILE *Conout;
void (*Conidle)();
FILE *Conerr;
FILE *Conrep;
FILE *Conaux;
FILE *Conprn;

namespace {

ConMode Mode = CONSJIS;

// ---- conversions ------------------------------------------------------------

const iconv_t NOCONV = reinterpret_cast<iconv_t>(-1);
iconv_t Tosjis = NOCONV;
iconv_t Toutf8 = NOCONV;

void convopen() {
  static bool opened;
  if (opened) return;
  opened = true;
  Toutf8 = sjistoutf8();
  Tosjis = sjisfromutf8();
}

// Converts as much as fits; a byte iconv refuses (not a character of the
// source code, or one the target has no place for) is copied as it is. With
// tail given, a character left unfinished at the end is not converted: its
// bytes are counted there, to be converted with the bytes that follow.
size_t convert(iconv_t cd, const char *in, size_t n, char *out, size_t outsize,
               size_t *tail = nullptr) {
  size_t o = 0;
  while (n > 0 && o < outsize) {
    if (cd != NOCONV) {
      char *ip = const_cast<char *>(in);
      char *op = out + o;
      size_t il = n, ol = outsize - o;
      size_t r = iconv(cd, &ip, &il, &op, &ol);
      int e = errno;
      o = static_cast<size_t>(op - out);
      in = ip;
      n = il;
      if (r != static_cast<size_t>(-1) || e == E2BIG) break;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (e == EINVAL && tail) {
        *tail = n;
        return o;
      }
      if (o >= outsize) break;
    }
    out[o++] = *in++;
    --n;
  }
  return o;
}


// Bytes that are not UTF-8 travel through the line editor as U+DC80 to
// U+DCFF and come out as the same bytes again.
constexpr wchar_t RAWBYTE = 0xdc00;

// Decodes one UTF-8 character: the bytes it takes, 0 when the bytes so far
// are a good but unfinished start, or 1 with a RAWBYTE for a bad byte.
size_t utf8one(const unsigned char *p, size_t n, wchar_t *wc) {
  unsigned char b = p[0];
  size_t need = b < 0x80 ? 1 : b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3
                         : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
  *wc = RAWBYTE | b;
  if (need == 0) return 1;
  wchar_t v = need == 1 ? b : need == 2 ? (b & 0x1f) : need == 3 ? (b & 0x0f) : (b & 0x07);
  for (size_t i = 1; i < need; ++i) {
    if (i >= n) return 0;
    if ((p[i] & 0xc0) != 0x80) return 1;
    v = (v << 6) | (p[i] & 0x3f);
  }
  static const wchar_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < least[need] || (v >= 0xd800 && v <= 0xdfff) || v > 0x10ffff) return 1;
  *wc = v;
  return need;
}

size_t utf8put(wchar_t w, char *out) {
  unsigned long v = static_cast<unsigned long>(w);
  if ((v & ~0xffUL) == RAWBYTE && (v & 0xff) >= 0x80) {
    out[0] = static_cast<char>(v & 0xff);
    return 1;
  }
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<char>(0xc0 | (v >> 6));
    out[1] = static_cast<char>(0x80 | (v & 0x3f));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<char>(0xe0 | (v >> 12));
    out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (v & 0x3f));
    return 3;
  }
  if (v > 0x10ffff) return 0;
  out[0] = static_cast<char>(0xf0 | (v >> 18));
  out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3f));
  out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3f));
  out[3] = static_cast<char>(0x80 | (v & 0x3f));
  return 4;
}

// ---- writing ----------------------------------------------------------------

// A writing console stream. pend holds a Shift-JIS lead byte whose trail
// byte has not been written yet (-1: none), so that a character written
// byte by byte still converts as one.
struct OutCk {
  bool used;
  bool conv;
  int fd;
  int pend;
};

// the first error met writing standard output through Conout (0: none)
int Outerr;

constexpr int OUTMAX = 8;
OutCk Outck[OUTMAX];
// the records of Conout, Conerr and Conrep, which follow the console mode
OutCk *Outcon[3];
FILE **const Outfile[3] = {&Conout, &Conerr, &Conrep};

int writeall(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return -1;
      pollfd pf = {fd, POLLOUT, 0};
      poll(&pf, 1, 50);
      continue;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

constexpr size_t OUTCHUNK = 1024;

// Converts and writes in chunks, each converted as one text with what the
// last one left unfinished: the bytes come out as the whole text converted
// at once would, however they were cut. No character grows beyond three
// bytes, so each chunk fits its output buffer. A lead byte left over at the
// end waits in pend for the next write.
int convwrite(OutCk *c, const char *p, size_t n) {
  char chunk[OUTCHUNK + 1];
  char out[sizeof chunk * 3];
  size_t k = 0;
  if (c->pend >= 0) chunk[k++] = static_cast<char>(c->pend);
  c->pend = -1;
  while (n > 0) {
    size_t take = n < sizeof chunk - k ? n : sizeof chunk - k;
    memcpy(chunk + k, p, take);
    k += take;
    p += take;
    n -= take;
    size_t tail = 0;
    size_t o = convert(Toutf8, chunk, k, out, sizeof out, &tail);
    if (writeall(c->fd, out, o) < 0) return -1;
    if (tail > 1) tail = 0;  // no Shift-JIS character is unfinished past one byte
    if (tail == 1) chunk[0] = chunk[k - 1];
    k = tail;
  }
  if (k == 1) c->pend = static_cast<unsigned char>(chunk[0]);
  return 0;
}

// A lead byte that never got its trail goes out as it is.
int outpending(OutCk *c) {
  if (c->pend < 0) return 0;
  char b = static_cast<char>(c->pend);
  c->pend = -1;
  return writeall(c->fd, &b, 1);
}

// Standard output that cannot be written ends the interpreter, as it ends
// cat: the evaluation stops at once. A reader that has gone ends it quietly.
ssize_t outfailed(OutCk *c) {
  if (c == Outcon[0] && Outerr == 0) {
    Outerr = errno ? errno : EIO;
    if (!Intend) Intend = Outerr == EPIPE ? SIGPIPE : INTOUTPUT;
    Intflag = 1;
  }
  return -1;
}

ssize_t outwrite(void *cookie, const char *buf, size_t size) {
  OutCk *c = static_cast<OutCk *>(cookie);
  if (!c->conv) {
    if (outpending(c) < 0 || writeall(c->fd, buf, size) < 0) return outfailed(c);
    return static_cast<ssize_t>(size);
  }
  if (convwrite(c, buf, size) < 0) return outfailed(c);
  return static_cast<ssize_t>(size);
}

// Closing never closes the descriptor: Conrep goes on writing to fd 2 after
// a program closes Conerr.
int outclose(void *cookie) {
  OutCk *c = static_cast<OutCk *>(cookie);
  outpending(c);
  for (int k = 0; k < 3; ++k)
    if (Outcon[k] == c) {
      Outcon[k] = nullptr;
      *Outfile[k] = nullptr;
    }
  c->used = false;
  return 0;
}

OutCk *outslot() {
  for (OutCk &o : Outck)
    if (!o.used) return &o;
  errno = EMFILE;
  return nullptr;
}

FILE *outopen(OutCk *c, int fd, bool conv, int buffering) {
  *c = OutCk{true, conv, fd, -1};
  cookie_io_functions_t io = {nullptr, outwrite, nullptr, outclose};
  FILE *fp = fopencookie(c, "w", io);
  if (!fp) {
    c->used = false;
    return nullptr;
  }
  setvbuf(fp, nullptr, buffering, buffering == _IONBF ? 0 : BUFSIZ);
  return fp;
}

// ---- reading ----------------------------------------------------------------

// A reading console stream. Bytes are converted into stage and handed out
// from there; carry holds the start of a UTF-8 character whose remaining
// bytes have not arrived yet.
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

constexpr int INMAX = 4;
InCk Inck[INMAX];
InCk *Conin;  // the record of Coninp

void edwatch();

// Waits until the descriptor can be read; false when the interrupt flag
// went up first. Short polls, so the flag is seen even when no signal
// interrupts the wait.
bool waitinput(InCk *c) {
  for (;;) {
    if (Intflag) {
      c->intr = true;
      errno = EINTR;
      return false;
    }
    pollfd pf = {c->fd, POLLIN, 0};
    int r = poll(&pf, 1, Conidle ? 15 : 50);
    if (r > 0 || (r < 0 && errno != EINTR)) return true;  // read tells the rest
    if (c->edit) edwatch();
    if (Conidle) Conidle();
  }
}

// One read(2) that gives up on the interrupt flag: bytes, 0 at the end, -1.
ssize_t readwait(InCk *c, void *buf, size_t n) {
  for (;;) {
    if (c->noread) {  // a poll on it might never say so
      c->err = errno = EBADF;
      return -1;
    }
    if (!waitinput(c)) return -1;
    ssize_t r = read(c->fd, buf, n);
    if (r >= 0) return r;
    if (errno != EINTR && errno != EAGAIN) {
      c->err = errno;
      return -1;
    }
  }
}

// Bytes at the end of buf that begin a UTF-8 character not yet complete.
size_t utf8tail(const unsigned char *buf, size_t n) {
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    wchar_t wc;
    if ((buf[n - back] & 0xc0) == 0x80) continue;  // continuation: look further back
    return utf8one(buf + n - back, back, &wc) == 0 ? back : 0;
  }
  return 0;
}

void stageset(InCk *c, size_t n) {
  c->head = 0;
  c->tail = n;
}

// Stages bytes read straight from the descriptor.
ssize_t fillplain(InCk *c) {
  if (!c->conv) {
    ssize_t r = readwait(c, c->stage, sizeof c->stage);
    stageset(c, r > 0 ? static_cast<size_t>(r) : 0);
    return r;
  }
  unsigned char raw[STAGE];
  size_t have = c->ncarry;
  memcpy(raw, c->carry, have);
  for (;;) {
    ssize_t r = readwait(c, raw + have, sizeof raw - have);
    if (r < 0) return -1;
    if (r == 0) {  // the end: an unfinished character goes out as it is
      memcpy(c->stage, raw, have);
      c->ncarry = 0;
      stageset(c, have);
      return static_cast<ssize_t>(have);
    }
    have += static_cast<size_t>(r);
    size_t keep = utf8tail(raw, have);
    if (keep == have) continue;
    size_t n = have - keep;
    memcpy(c->carry, raw + n, keep);
    c->ncarry = keep;
    // Shift-JIS never takes more bytes than the UTF-8 it comes from
    stageset(c, conutf8tosjis(reinterpret_cast<char *>(raw), n, c->stage, sizeof c->stage));
    return static_cast<ssize_t>(c->tail);
  }
}

ssize_t filledit(InCk *c);

ssize_t inread(void *cookie, char *buf, size_t size) {
  InCk *c = static_cast<InCk *>(cookie);
  c->intr = false;
  if (Intflag) {
    c->intr = true;
    errno = EINTR;
    return -1;
  }
  if (c->head == c->tail) {
    // everything written so far must be on the screen before the wait
    if (Conout) fflush(Conout);
    if (Conerr) fflush(Conerr);
    ssize_t r = c->edit ? filledit(c) : fillplain(c);
    if (r <= 0) return r;
  }
  size_t n = c->tail - c->head;
  if (n > size) n = size;
  memcpy(buf, c->stage + c->head, n);
  c->head += n;
  return static_cast<ssize_t>(n);
}

int inclose(void *cookie) {
  InCk *c = static_cast<InCk *>(cookie);
  if (c == Conin) {
    Conin = nullptr;
    Coninp = nullptr;
  }
  c->used = false;
  return 0;
}

void inreset(InCk *c) {
  c->intr = false;
  c->err = 0;
  c->head = c->tail = 0;
  c->ncarry = 0;
  c->wl = nullptr;
  c->wn = 0;
}

InCk *inslot() {
  for (InCk &i : Inck)
    if (!i.used) return &i;
  errno = EMFILE;
  return nullptr;
}

FILE *inopen(InCk *c, int fd, bool conv, bool edit) {
  c->used = true;
  c->conv = conv;
  c->edit = edit;
  c->fd = fd;
  int fl = fcntl(fd, F_GETFL);
  c->noread = fl >= 0 && (fl & O_ACCMODE) == O_WRONLY;
  inreset(c);
  cookie_io_functions_t io = {inread, nullptr, nullptr, inclose};
  FILE *fp = fopencookie(c, "r", io);
  if (!fp) c->used = false;
  return fp;
}

// ---- the line editor --------------------------------------------------------

EditLine *El;
HistoryW *Hist;
bool Edfailed;  // the editor could not be set up: plain reads instead
bool Edwanted;  // standard input and output are a terminal, the console UTF-8
char Histfile[PATH_MAX];

// The history entry the lines typed since the last prompt make: a
// multi-line expression is one entry. Entrymine: it is the editor's newest
// entry and was entered here, so a further line may replace it.
constexpr size_t ENTRYMAX = 8192;
wchar_t Entry[ENTRYMAX + 1];
size_t Entryn;
bool Entrymine;
// the next line the editor reads continues an open expression
bool Edmore;
const char CONTPROMPT[] = "  ... ";

constexpr size_t PROMPTMAX = 512;
char Prompt[PROMPTMAX];
size_t Promptn;
wchar_t Wprompt[PROMPTMAX * 2];

// bytes the editor's reader took from standard input but has not used yet
unsigned char Edbytes[4];
size_t Ednbytes;

wchar_t *edprompt(EditLine *) { return Wprompt; }

// The terminal as the editor set it for the line being read. After a stop
// (^Z) and fg the shell hands the terminal back in its own mode; the
// editor is told nothing, since it catches no signals, so the wait puts
// the editor's mode back and has the line drawn again.
termios Edraw;
bool Edrawok;

void edwatch() {
  if (!El || !Edrawok) return;
  el_resize(El);  // no SIGWINCH handler either: look at the size now and then
  termios now;
  if (tcgetattr(0, &now) != 0) return;
  const tcflag_t modes = ICANON | ECHO;
  if ((now.c_lflag & modes) == (Edraw.c_lflag & modes)) return;
  tcsetattr(0, TCSADRAIN, &Edraw);
  el_wset(El, EL_REFRESH);
}

// The editor's character reader: decodes UTF-8 from standard input itself,
// waiting in short polls so that the interrupt flag ends the line at once.
int edgetc(EditLine *, wchar_t *wc) {
  *wc = 0;
  for (;;) {
    if (Ednbytes > 0) {
      size_t k = utf8one(Edbytes, Ednbytes, wc);
      if (k > 0) {
        Ednbytes -= k;
        memmove(Edbytes, Edbytes + k, Ednbytes);
        return 1;
      }
    }
    if (!Edrawok) Edrawok = tcgetattr(0, &Edraw) == 0;
    ssize_t r = readwait(Conin, Edbytes + Ednbytes, 1);
    if (r < 0) return -1;
    if (r == 0) {
      if (Ednbytes == 0) return 0;
      *wc = RAWBYTE | Edbytes[0];  // cut short by the end of input
      memmove(Edbytes, Edbytes + 1, --Ednbytes);
      return 1;
    }
    ++Ednbytes;
  }
}

// ---- completion -------------------------------------------------------------

// the longest name completed, in bytes; the most names a TAB considers
constexpr size_t NAMEMAX = 256;
constexpr int CPLMAX = 4096;
int16_t Cplfound[CPLMAX];

// Characters that end a name as the reader reads it: blanks and
// punctuation, in ASCII and in their full-width forms.
bool namestop(wchar_t c) {
  static const wchar_t stops[] = L" \t,;().'\"\u3000\uff0c\uff1b\uff08\uff09\uff0e\u2019";
  return c < 32 || c == 127 || wcschr(stops, c) != nullptr;
}

// The name being typed: from the last character that ends a name (unless
// & escapes it) up to the cursor.
const wchar_t *namestart(const LineInfoW *li) {
  const wchar_t *p = li->cursor;
  while (p > li->buffer && (!namestop(p[-1]) || (p - 1 > li->buffer && p[-2] == L'&'))) --p;
  return p;
}

// Digits, perhaps after a sign: a number is being typed, not a name.
bool numberstart(const wchar_t *p, size_t n) {
  size_t i = n > 1 && (p[0] == L'-' || p[0] == L'+') ? 1 : 0;
  if (i == n) return false;
  for (; i < n; ++i)
    if (p[i] < L'0' || p[i] > L'9') return false;
  return true;
}

// More keys are already waiting: the TAB is part of pasted text.
bool typedahead() {
  pollfd pf = {0, POLLIN, 0};
  return Ednbytes > 0 || poll(&pf, 1, 0) > 0;
}

// A name from the string area as the editor's characters.
size_t namewide(int16_t s, wchar_t *out, size_t outmax) {
  char u[NAMEMAX * 3];
  size_t n = static_cast<size_t>(nstlen(s));
  if (n > NAMEMAX) n = NAMEMAX;
  size_t un = consjistoutf8(reinterpret_cast<const char *>(nstptr(s)), n, u, sizeof u);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(u);
  size_t o = 0;
  for (size_t i = 0; i < un && o < outmax;) {
    size_t k = utf8one(b + i, un - i, &out[o++]);
    i += k ? k : 1;
  }
  return o;
}

// How many leading characters all the names found share.
size_t namescommon(int found, wchar_t *first) {
  size_t common = namewide(Cplfound[0], first, NAMEMAX);
  wchar_t other[NAMEMAX];
  for (int i = 1; i < found && common > 0; ++i) {
    size_t n = namewide(Cplfound[i], other, NAMEMAX);
    size_t k = 0;
    while (k < common && k < n && other[k] == first[k]) ++k;
    common = k;
  }
  return common;
}

// Lists the names below the line, in columns down the screen as readline
// does; the editor then draws its line again under them.
void namelist(int found) {
  winsize ws;
  int width = ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  wchar_t w[NAMEMAX];
  int widest = 1;
  for (int i = 0; i < found; ++i) {
    int cols = wcswidth(w, namewide(Cplfound[i], w, NAMEMAX));
    if (cols > widest) widest = cols;
  }
  int percol = widest + 2;
  int cols = width / percol > 0 ? width / percol : 1;
  int rows = (found + cols - 1) / cols;
  writeall(1, "\r\n", 2);
  for (int r = 0; r < rows; ++r) {
    for (int i = r; i < found; i += rows) {
      char u[NAMEMAX * 4 + 1];
      size_t wn = namewide(Cplfound[i], w, NAMEMAX), un = 0;
      for (size_t k = 0; k < wn; ++k) un += utf8put(w[k], u + un);
      int pad = i + rows < found ? percol - wcswidth(w, wn) : 0;
      for (; pad > 0 && un < sizeof u; --pad) u[un++] = ' ';
      writeall(1, u, un);
    }
    writeall(1, "\r\n", 2);
  }
}

// The state of the line when a TAB last found several names and nothing to
// add: a second TAB on the same line lists them.
unsigned long Tabmark;

unsigned long linemark(const LineInfoW *li) {
  unsigned long h = 5381 + static_cast<unsigned long>(li->cursor - li->buffer);
  for (const wchar_t *p = li->buffer; p < li->lastchar; ++p) h = h * 33 + static_cast<unsigned long>(*p);
  return h | 1;
}

unsigned char edinsert(EditLine *el, const wchar_t *text) {
  return el_winsertstr(el, text) == 0 ? CC_REFRESH : CC_REFRESH_BEEP;
}

// TAB: completes the name before the cursor from the names defined now. A
// unique name is finished and followed by a blank; several are finished as
// far as they agree, and a second TAB lists them. With no name to complete
// (none begins so, nothing typed yet, or a number), or with keys already
// waiting (pasted text), TAB is a TAB.
unsigned char edcomplete(EditLine *el, int) {
  const LineInfoW *li = el_wline(el);
  const wchar_t *start = namestart(li);
  size_t n = static_cast<size_t>(li->cursor - start);
  unsigned long mark = Tabmark;
  Tabmark = 0;
  if (n == 0 || numberstart(start, n) || typedahead()) return edinsert(el, L"\t");
  char u[NAMEMAX * 4], sj[NAMEMAX * 4];
  size_t un = 0;
  for (size_t i = 0; i < n && un + 4 <= sizeof u; ++i) un += utf8put(start[i], u + un);
  size_t sn = conutf8tosjis(u, un, sj, sizeof sj);
  int found = cplnames(sj, sn, Cplfound, CPLMAX);
  if (found > CPLMAX) found = CPLMAX;
  if (found == 0) return edinsert(el, L"\t");
  wchar_t name[NAMEMAX + 2];
  size_t common = namescommon(found, name);
  if (found == 1 && li->cursor == li->lastchar) name[common++] = L' ';
  if (common > n) {
    name[common] = L'\0';
    return edinsert(el, name + n);
  }
  if (found == 1) return CC_NORM;
  if (mark == linemark(li)) {
    namelist(found);
    return CC_REDISPLAY;
  }
  Tabmark = linemark(li);
  return CC_REFRESH_BEEP;
}

void histname() {
  const char *home = getenv("HOME");
  Histfile[0] = '\0';
  if (!home || !*home) return;
  int k = snprintf(Histfile, sizeof Histfile, "%s/.tav_history", home);
  if (k < 0 || static_cast<size_t>(k) >= sizeof Histfile) Histfile[0] = '\0';
}

// The history file holds one entry a line, in UTF-8 (bytes that are not
// UTF-8 as they were typed). The editor's own file format is not used: it
// mangles non-ASCII blanks such as the full-width space.
void histone(const char *entry, size_t n) {
  static wchar_t wide[ENTRYMAX + 1];
  const unsigned char *u = reinterpret_cast<const unsigned char *>(entry);
  size_t o = 0;
  for (size_t i = 0; i < n && o < ENTRYMAX;) {
    size_t k = utf8one(u + i, n - i, &wide[o]);
    if (wide[o] != 0) ++o;
    i += k ? k : 1;
  }
  wide[o] = L'\0';
  HistEventW ev;
  if (o > 0) history_w(Hist, &ev, H_ENTER, wide);
}

void edsave() {
  if (Hist && Histfile[0]) hissave(Histfile);
}

void edinit() {
  if (El || Edfailed) return;
  El = el_init("tav", stdin, stdout, stderr);
  Hist = history_winit();
  if (!El || !Hist) {
    if (El) el_end(El);
    if (Hist) history_wend(Hist);
    El = nullptr;
    Hist = nullptr;
    Edfailed = true;
    return;
  }
  HistEventW ev;
  history_w(Hist, &ev, H_SETSIZE, 1000);
  history_w(Hist, &ev, H_SETUNIQUE, 1);
  el_wset(El, EL_SIGNAL, 0);  // the interpreter owns SIGINT
  el_wset(El, EL_EDITOR, L"emacs");
  el_wset(El, EL_HIST, history_w, Hist);
  el_wset(El, EL_GETCFN, edgetc);
  el_wset(El, EL_PROMPT_ESC, edprompt, L'\1');
  el_wset(El, EL_ADDFN, L"tav-complete", L"complete a name", edcomplete);
  el_wset(El, EL_BIND, L"^I", L"tav-complete", nullptr);
  histname();
  if (Histfile[0]) hisload(Histfile, histone);
}

bool blankline(const wchar_t *line, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (line[i] != L' ' && line[i] != L'\t') return false;
  return true;
}

// The entry to the history file, in UTF-8.
void histpass(bool grown) {
  static char u[ENTRYMAX * 4];
  size_t o = 0;
  for (size_t i = 0; i < Entryn; ++i) o += utf8put(Entry[i], u + o);
  if (grown)
    hisgrow(u, o);
  else
    hisadd(u, o);
}

// A line the editor read becomes an entry of the history, or the next line
// of the entry still open when the line continues an expression (more).
void edremember(const wchar_t *line, size_t n, bool more) {
  while (n > 0 && (line[n - 1] == L'\n' || line[n - 1] == L'\r')) --n;
  if (blankline(line, n)) return;
  if (!more) Entryn = 0;
  if (Entryn > 0 && Entryn < ENTRYMAX) Entry[Entryn++] = L'\n';
  if (n > ENTRYMAX - Entryn) n = ENTRYMAX - Entryn;  // only the history's copy is cut
  wmemcpy(Entry + Entryn, line, n);
  Entryn += n;
  Entry[Entryn] = L'\0';
  HistEventW ev;
  bool newest = history_w(Hist, &ev, H_FIRST) != -1;
  if (more && Entrymine && newest) {
    // the longer entry takes the place of the shorter (H_REPLACE would
    // leak the old text; H_DEL hands back a copy of it to free)
    if (history_w(Hist, &ev, H_DEL, ev.num) == 0) free(const_cast<wchar_t *>(ev.str));
    history_w(Hist, &ev, H_ENTER, Entry);
    histpass(true);
  } else if (!newest || wcscmp(ev.str, Entry) != 0) {
    history_w(Hist, &ev, H_ENTER, Entry);
    Entrymine = true;
    histpass(false);
  } else {
    Entrymine = false;  // the same as the newest entry: not entered again
  }
  edsave();
}

// Makes the editor's prompt from UTF-8 text, escape sequences between
// literal marks so that the editor does not count them as columns.
void promptwide(const unsigned char *u, size_t n) {
  const size_t lim = sizeof Wprompt / sizeof Wprompt[0] - 2;
  size_t o = 0, i = 0;
  while (i < n && o + 3 < lim) {
    if (u[i] == 0x1b) {
      Wprompt[o++] = L'\1';
      Wprompt[o++] = u[i++];
      if (i < n && u[i] == '[') {
        Wprompt[o++] = u[i++];
        while (i < n && o + 2 < lim && !(u[i] >= 0x40 && u[i] <= 0x7e)) Wprompt[o++] = u[i++];
      }
      if (i < n && o + 2 < lim) Wprompt[o++] = u[i++];  // the final byte
      Wprompt[o++] = L'\1';
      continue;
    }
    if (u[i] == 1) {  // the literal mark itself cannot be shown
      ++i;
      continue;
    }
    wchar_t wc;
    size_t k = utf8one(u + i, n - i, &wc);
    Wprompt[o++] = wc;
    i += k ? k : 1;
  }
  Wprompt[o] = L'\0';
}

// Shows the pending prompt: the lines before its last newline go straight
// to the terminal, the last line is the editor's to draw.
void edprompttake() {
  size_t cut = 0;
  for (size_t i = 0; i < Promptn; ++i)
    if (Prompt[i] == '\n') cut = i + 1;
  if (cut > 0 && Conout) {
    fwrite(Prompt, 1, cut, Conout);
    fflush(Conout);
  }
  unsigned char u[PROMPTMAX * 3];
  size_t un = consjistoutf8(Prompt + cut, Promptn - cut, reinterpret_cast<char *>(u), sizeof u);
  promptwide(u, un);
  Promptn = 0;
}

// Turns the next part of the editor's line into Shift-JIS in the stage.
ssize_t stagewide(InCk *c) {
  char u[STAGE];
  size_t o = 0;
  while (c->wn > 0 && o + 4 <= sizeof u) {
    o += utf8put(*c->wl++, u + o);
    --c->wn;
  }
  stageset(c, conutf8tosjis(u, o, c->stage, sizeof c->stage));
  return static_cast<ssize_t>(c->tail);
}

// A plain read from the terminal when the editor could not be set up: the
// prompt the interpreter handed over is written here instead.
ssize_t fillnoedit(InCk *c) {
  if (Promptn > 0 && Conout) {
    fwrite(Prompt, 1, Promptn, Conout);
    fflush(Conout);
  }
  Promptn = 0;
  return fillplain(c);
}

ssize_t filledit(InCk *c) {
  if (c->wn > 0) return stagewide(c);
  edinit();
  if (!El) return fillnoedit(c);
  edprompttake();
  bool more = Edmore;
  Edmore = false;
  int n = 0;
  Edrawok = false;
  const wchar_t *line = el_wgets(El, &n);
  Edrawok = false;
  if (c->intr) {
    errno = EINTR;
    return -1;
  }
  if (!line || n <= 0) {
    // the editor showed ^D; the shell's prompt belongs on a line of its own
    if (Conout) {
      fputc('\n', Conout);
      fflush(Conout);
    }
    return 0;
  }
  edremember(line, static_cast<size_t>(n), more);
  c->wl = line;
  c->wn = static_cast<size_t>(n);
  return stagewide(c);
}

// ---- set-up -----------------------------------------------------------------

bool codesetutf8() {
  const char *cs = nl_langinfo(CODESET);
  return cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0);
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

}  // namespace

size_t consjistoutf8(const char *in, size_t n, char *out, size_t outsize) {
  convopen();
  return convert(Toutf8, in, n, out, outsize);
}

size_t conutf8tosjis(const char *in, size_t n, char *out, size_t outsize) {
  convopen();
  return convert(Tosjis, in, n, out, outsize);
}

size_t conutf8char(const char *p, size_t n, long *code) {
  wchar_t wc = 0;
  size_t k = n > 0 ? utf8one(reinterpret_cast<const unsigned char *>(p), n, &wc) : 0;
  bool bad = (static_cast<unsigned long>(wc) & ~0xffUL) == RAWBYTE && (wc & 0xff) >= 0x80;
  *code = bad ? -1 : static_cast<long>(wc);
  return k;
}

int conini() {
  setlocale(LC_CTYPE, "");
  const char *v = getenv("TAV_CONSOLE");
  int asked = modeasked(v);
  if (asked < 0) {
    fprintf(stderr, "tav: TAV_CONSOLE=%s is not understood; use utf-8, sjis or auto\n", v);
    return -1;
  }
  bool utf8 = asked == 2 ? codesetutf8() : asked == 1;
  Mode = utf8 ? CONUTF8 : CONSJIS;
  // the line editor measures and draws characters by the locale
  if (utf8 && isatty(0) && isatty(1) && !codesetutf8()) setlocale(LC_CTYPE, "C.UTF-8");
  convopen();
  makestreams();
  return 0;
}

void conend() {
  FILE *outs[] = {Conout, Conerr, Conrep, Conaux, Conprn};
  for (FILE *fp : outs)
    if (fp) fflush(fp);
  for (OutCk *c : Outcon)
    if (c) outpending(c);
  if (El) {
    edsave();
    el_end(El);
    El = nullptr;
  }
  hisreset();  // the session is over: a later editor starts a new one
  Entryn = 0;
  Entrymine = false;
  if (Hist) {
    history_wend(Hist);
    Hist = nullptr;
  }
  if (Conin) Conin->wn = 0;  // the editor's line went with the editor
}

ConMode conmode() { return Mode; }

bool conedit() { return Edwanted && !Edfailed; }

void conprompt(const char *bytes, size_t len) {
  if (len > PROMPTMAX) len = PROMPTMAX;
  memcpy(Prompt, bytes, len);
  Promptn = len;
  Edmore = false;
}

void conmore(FILE *fp) {
  if (fp != Coninp || !Conin || !conedit()) return;
  // the rest of a line already read (a recalled multi-line entry) needs no prompt
  if (Coninp->_IO_read_ptr < Coninp->_IO_read_end || Conin->head < Conin->tail || Conin->wn > 0) return;
  conprompt(CONTPROMPT, sizeof CONTPROMPT - 1);
  Edmore = true;
}

bool coninterrupted() { return Conin && Conin->intr; }

int conreaderr() { return Conin ? Conin->err : 0; }

int conouterr() { return Outerr; }

void conclear() {
  if (!Coninp) return;
  clearerr(Coninp);
  __fpurge(Coninp);
  if (Conin) inreset(Conin);
  Ednbytes = 0;
  Edmore = false;
}

FILE *conopenout(int fd) {
  convopen();
  OutCk *c = outslot();
  return c ? outopen(c, fd, true, _IONBF) : nullptr;
}

FILE *conopenin(int fd) {
  convopen();
  InCk *c = inslot();
  return c ? inopen(c, fd, true, false) : nullptr;
}

namespace {
termios Handed;  // the terminal's settings when it was handed over
bool Handedok;
}  // namespace

void conhandover() {
  fflush(nullptr);  // the log stream may be a file as well as a console stream
  for (OutCk *c : Outcon)
    if (c) outpending(c);
  Handedok = isatty(0) && tcgetattr(0, &Handed) == 0;
}

void conreclaim() {
  if (Handedok) tcsetattr(0, TCSADRAIN, &Handed);
  Handedok = false;
}

// ---- direct console input and output ----------------------------------------

namespace {

termios Rawsaved;  // the terminal as it was before conrawon
bool Rawon;

// Stages what the console's descriptor holds now, without waiting (the
// stage must be empty): 1 bytes staged, 0 none yet, -1 the end of input.
int fillnow(InCk *c) {
  pollfd pf = {c->fd, POLLIN, 0};
  if (poll(&pf, 1, 0) <= 0) return 0;
  unsigned char raw[STAGE];
  size_t have = c->conv ? c->ncarry : 0;
  memcpy(raw, c->carry, have);
  ssize_t r = read(c->fd, raw + have, sizeof raw - have);
  if (r < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (r == 0 && have == 0) return -1;
  if (r == 0 || !c->conv) {  // at the end an unfinished character goes out as it is
    memcpy(c->stage, raw, have + static_cast<size_t>(r));
    c->ncarry = 0;
    stageset(c, have + static_cast<size_t>(r));
    return 1;
  }
  have += static_cast<size_t>(r);
  size_t keep = utf8tail(raw, have);
  size_t n = have - keep;
  memcpy(c->carry, raw + n, keep);
  c->ncarry = keep;
  stageset(c, conutf8tosjis(reinterpret_cast<char *>(raw), n, c->stage, sizeof c->stage));
  return c->tail > 0 ? 1 : 0;
}

// Standard input with no console stream on it: its bytes as they come.
int plainkey() {
  pollfd pf = {0, POLLIN, 0};
  if (poll(&pf, 1, 0) <= 0) return -1;
  unsigned char b;
  ssize_t r = read(0, &b, 1);
  if (r == 1) return b;
  return r == 0 ? -2 : -1;
}

}  // namespace

void conrawoff() {
  if (!Rawon) return;
  tcsetattr(0, TCSANOW, &Rawsaved);
  Rawon = false;
}

void conrawon() {
  static bool hooked;
  if (Rawon || !isatty(0) || tcgetattr(0, &Rawsaved) != 0) return;
  termios t = Rawsaved;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &t) != 0) return;
  Rawon = true;
  if (!hooked) hooked = atexit(conrawoff) == 0;
}

int conkey() {
  if (!Coninp || !Conin) return plainkey();
  // what stdio has already taken from the stream (glibc's read buffer)
  if (Coninp->_IO_read_ptr < Coninp->_IO_read_end) return getc(Coninp) & 0xff;
  InCk *c = Conin;
  if (c->head == c->tail && c->wn > 0) stagewide(c);
  if (c->head == c->tail) {
    int r = fillnow(c);
    if (r <= 0) return r < 0 ? -2 : -1;
  }
  return static_cast<unsigned char>(c->stage[c->head++]);
}

void conputraw(const char *bytes, size_t n) {
  if (Conout) {
    fwrite(bytes, 1, n, Conout);
    fflush(Conout);
    return;
  }
  writeall(1, bytes, n);
}
