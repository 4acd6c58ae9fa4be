// report.cpp - error reports in the current language, a report or a cycle of
// reports repeated folded into a count; Japanese texts kept in Shift-JIS.
#include "core/report.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/sjis.h"

FILE *Errstream = nullptr;

namespace {

enum { MSGSLOTS = 1024, MSGARENA = 96 * 1024 };

struct MsgEntry {
  const char *utf8;
  const char *sjis;
};

MsgEntry msgtable[MSGSLOTS];
char msgarena[MSGARENA];
size_t msgused = 0;
char msgspill[1024];  // when the arena is full: converted anew each time

// converts into out, passing bytes that do not convert unchanged
size_t msgconvert(const char *in, char *out, size_t outsize) {
  iconv_t cd = sjisfromutf8();
  size_t inleft = strlen(in);
  size_t outleft = outsize - 1;
  char *ip = const_cast<char *>(in);
  char *op = out;
  while (inleft > 0 && outleft > 0) {
    if (cd == (iconv_t)-1 ||
        iconv(cd, &ip, &inleft, &op, &outleft) == (size_t)-1) {
      if (cd != (iconv_t)-1 && errno == E2BIG) break;
      *op++ = *ip++;
      inleft--;
      outleft--;
    }
  }
  *op = 0;
  return (size_t)(op - out);
}

}  // namespace

const char *msgsjis(const char *utf8) {
  uintptr_t h = ((uintptr_t)utf8 >> 3) % MSGSLOTS;
  for (int probes = 0; probes < MSGSLOTS; probes++) {
    MsgEntry *e = &msgtable[(h + probes) % MSGSLOTS];
    if (e->utf8 == utf8) return e->sjis;
    if (e->utf8) continue;
    size_t need = strlen(utf8) * 2 + 1;
    if (msgused + need > MSGARENA) break;
    size_t n = msgconvert(utf8, msgarena + msgused, need);
    e->utf8 = utf8;
    e->sjis = msgarena + msgused;
    msgused += n + 1;
    return e->sjis;
  }
  msgconvert(utf8, msgspill, sizeof msgspill);
  return msgspill;
}

// A loop that fails the same way for ever would bury the terminal under
// its reports. A report and the lines that continue it (the dump of a value
// written through errmore) are one unit. After REPEATSHOWN identical units
// in a row the further ones are only counted; a cycle of two to CYCLEMOST
// different units is written twice (a pattern seen once may be chance) and
// its further repeats are counted. errsettle, and any other text passing
// here, ends the count and writes one line with it.
namespace {

enum { REPEATSHOWN = 20, CYCLEMOST = 4, KEPT = 2 * CYCLEMOST, UNITMOST = 2048 };

struct Unit {
  char text[UNITMOST];
  int32_t len;
  int32_t headlen;  // the report line that opens it
  bool whole;       // false when longer than text holds: it then equals nothing
};

Unit done[KEPT];  // the last complete units, done[0] the latest
int32_t ndone;
Unit cur;  // the unit being written
bool curopen;
int32_t run;  // identical complete units in a row, done[0] the last of them

// counting: the cycle as first written, oldest unit first, and how far the
// units coming now have followed it
Unit cycle[CYCLEMOST];
int32_t cyclen;  // 0 when nothing is being counted
int32_t at;      // the unit of the cycle being followed
int32_t atlen;   // the bytes of it followed so far
int64_t counted;  // whole repeats of the cycle held back

FILE *target() { return Errstream ? Errstream : stderr; }

void errbytes(const char *bytes, size_t n) {
  FILE *f = target();
  fwrite(bytes, 1, n, f);
  fflush(f);
}

void errline(const char *line) { errbytes(line, strlen(line)); }

void unitadd(Unit *u, const char *bytes, size_t n) {
  if (!u->whole || (size_t)u->len + n > sizeof u->text) {
    u->whole = false;
    return;
  }
  memcpy(u->text + u->len, bytes, n);
  u->len += (int32_t)n;
}

bool unitsame(const Unit &a, const Unit &b) {
  return a.whole && b.whole && a.len == b.len && memcmp(a.text, b.text, (size_t)a.len) == 0;
}

bool headis(const Unit &u, const char *head, size_t n) {
  return u.whole && (size_t)u.headlen == n && memcmp(u.text, head, n) == 0;
}

// the unit being written is complete: it joins the last ones
void unitclose() {
  if (!curopen) return;
  run = ndone > 0 && unitsame(cur, done[0]) ? run + 1 : 1;
  for (int32_t i = KEPT - 1; i > 0; i--) done[i] = done[i - 1];
  done[0] = cur;
  if (ndone < KEPT) ndone++;
  curopen = false;
}

// writes the count of repeats held back, then the part of the cycle the
// units since the last whole repeat followed
void countend() {
  if (cyclen == 0) return;
  if (counted > 0) {
    char line[200];
    if (cyclen == 1)
      snprintf(line, sizeof line, Errmid == 0 ? msgsjis("\n<<…直前の報告が更に %lld 回繰り返された>>\n")
                                              : "\n<<... the last report repeated %lld times>>\n",
               (long long)counted);
    else
      snprintf(line, sizeof line,
               Errmid == 0 ? msgsjis("\n<<…直前の %d 件の報告が更に %lld 回繰り返された>>\n")
                           : "\n<<... the last %d reports repeated %lld times>>\n",
               (int)cyclen, (long long)counted);
    errline(line);
  }
  for (int32_t i = 0; i < at; i++) errbytes(cycle[i].text, (size_t)cycle[i].len);
  errbytes(cycle[at].text, (size_t)atlen);
  cyclen = 0;
  counted = 0;
}

// whether the bytes go on along the cycle (and are held back)
bool follows(const char *bytes, size_t n, bool head) {
  if (head) {
    if (atlen != cycle[at].len) return false;  // the unit followed had more
    atlen = 0;
    if (++at == cyclen) {
      at = 0;
      counted++;
    }
    if (!headis(cycle[at], bytes, n)) return false;
  } else if ((size_t)atlen + n > (size_t)cycle[at].len ||
             memcmp(cycle[at].text + atlen, bytes, n) != 0) {
    return false;
  }
  atlen += (int32_t)n;
  return true;
}

// whether the last 2k units are the same k twice
bool doubled(int32_t k) {
  if (ndone < 2 * k) return false;
  for (int32_t i = 0; i < k; i++)
    if (!unitsame(done[i], done[i + k])) return false;
  return true;
}

// A report line just opened cur: the smallest k whose unit k back opened
// with the same line starts a cycle of k, when the units before are that
// cycle written REPEATSHOWN times for a single unit, twice for more.
bool cyclestart(const char *head, size_t n) {
  for (int32_t k = 1; k <= ndone && k <= CYCLEMOST; k++) {
    if (!done[k - 1].whole) return false;
    if (!headis(done[k - 1], head, n)) continue;
    if (k == 1 && run < REPEATSHOWN) return false;
    if (k > 1 && !doubled(k)) continue;
    for (int32_t i = 0; i < k; i++) cycle[i] = done[k - 1 - i];
    cyclen = k;
    at = 0;
    atlen = (int32_t)n;
    counted = 0;
    return true;
  }
  return false;
}

// every byte of the reports passes here: a report line (head) or a line
// continuing the last report
void errpiece(const char *bytes, size_t n, bool head) {
  if (head) {
    unitclose();
    cur.len = 0;
    cur.whole = true;
    unitadd(&cur, bytes, n);
    cur.headlen = (int32_t)n;
    curopen = true;
  } else if (curopen) {
    unitadd(&cur, bytes, n);
  }
  if (cyclen > 0) {
    if (curopen && follows(bytes, n, head)) return;
    countend();
  }
  if (head && cyclestart(bytes, n)) return;
  errbytes(bytes, n);
}

ssize_t morewrite(void *, const char *bytes, size_t n) {
  errpiece(bytes, n, false);
  return (ssize_t)n;
}

// the place of the reports being made, and the line owed after the last
char placenow[300];
char placeline[340];
bool placeowed;
int64_t reports;

void placepay() {
  if (!placeowed) return;
  placeowed = false;
  errpiece(placeline, strlen(placeline), false);
}

void errwrite(const char *routine, const char *text) {
  char line[700];
  int n = snprintf(line, sizeof line, "\n<<%s() %s>>\n", routine, text);
  placepay();
  errpiece(line, n < 0 ? 0 : n >= (int)sizeof line ? sizeof line - 1 : (size_t)n, true);
  reports++;
  if (Errstrict && placenow[0]) {
    snprintf(placeline, sizeof placeline, "%s%s\n", Errmid == 0 ? msgsjis("  場所 ") : "  at ", placenow);
    placeowed = true;
  }
}

}  // namespace

FILE *errmore() {
  static FILE *more = nullptr;
  if (!more) {
    cookie_io_functions_t io = {nullptr, morewrite, nullptr, nullptr};
    more = fopencookie(nullptr, "w", io);
    if (!more) return target();
    setvbuf(more, nullptr, _IONBF, 0);
  }
  return more;
}

bool Errstrict = false;

void errplace(const char *where) { snprintf(placenow, sizeof placenow, "%s", where ? where : ""); }

void errplacedone() { placepay(); }

void errplaced() { placeowed = false; }

int64_t errcount() { return reports; }

void errreason(int err) {
  if (!Errstrict || err == 0) return;
  fprintf(errmore(), "  %s\n", strerror(err));
}

void errnote(const char *line) {
  placepay();
  errpiece(line, strlen(line), true);
  reports++;
}

void errsettle() {
  placepay();
  if (cyclen > 0 && at == cyclen - 1 && atlen == cycle[at].len) {
    at = 0;
    atlen = 0;
    counted++;
  }
  countend();
  curopen = false;
  ndone = 0;
  run = 0;
}

void errshow(const char *routine, const char *japanese, const char *english) {
  errwrite(routine, Errmid == 0 ? msgsjis(japanese) : english);
}

void errshowf(const char *routine, const char *japanese, const char *english, ...) {
  char text[512];
  va_list ap;
  va_start(ap, english);
  const char *fmt = Errmid == 0 ? msgsjis(japanese) : english;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vsnprintf(text, sizeof text, fmt, ap);
#pragma GCC diagnostic pop
  va_end(ap);
  errwrite(routine, text);
}
