// conedit.cpp - the line editor on the console: prompts, continuation
// lines, completion of names, the history and its file.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/interrupt.h"
#include "core/strings.h"
#include "host/complete.h"
#include "host/conpriv.h"
#include "host/history.h"

using namespace conpriv;

namespace conpriv {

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
int32_t Cplfound[CPLMAX];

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
size_t namewide(int32_t s, wchar_t *out, size_t outmax) {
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
  stageset(c, inputsjis(u, o, c->stage, sizeof c->stage));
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

// the editor ended with the session: its history saved, its line dropped
void edend() {
  if (El) {
    edsave();
    el_end(El);
    El = nullptr;
  }
  hisend();  // the session is over: a later editor starts a new one
  Entryn = 0;
  Entrymine = false;
  if (Hist) {
    history_wend(Hist);
    Hist = nullptr;
  }
  if (Conin) Conin->wn = 0;  // the editor's line went with the editor
}

}  // namespace conpriv

bool conedit() { return Edwanted && !Edfailed; }

void conprompt(const char *bytes, size_t len) {
  if (len > PROMPTMAX) len = PROMPTMAX;
  memcpy(Prompt, bytes, len);
  Promptn = len;
  Edmore = false;
}

void conask(FILE *in, FILE *out, const char *bytes, size_t len) {
  if (in == Coninp && conedit()) {
    if (out) fflush(out);
    conprompt(bytes, len);
    return;
  }
  if (!out) return;
  fwrite(bytes, 1, len, out);
  fflush(out);
}

void conmore(FILE *fp) {
  if (fp != Coninp || !Conin || !conedit()) return;
  // the rest of a line already read (a recalled multi-line entry) needs no prompt
  if (Coninp->_IO_read_ptr < Coninp->_IO_read_end || Conin->head < Conin->tail || Conin->wn > 0) return;
  conprompt(CONTPROMPT, sizeof CONTPROMPT - 1);
  Edmore = true;
}
