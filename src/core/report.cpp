// report.cpp - error reports in the current language; Japanese texts are
// converted from the sources' UTF-8 to Shift-JIS once and kept.
#include "core/report.h"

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
// one report: after REPEATSHOWN identical reports in a row the further ones
// are only counted, and errsettle writes their number.
enum { REPEATSHOWN = 20 };
char lastline[700];
int32_t repeats;   // identical reports in a row, the last one included
int64_t unshown;   // of those, the ones counted and not written

namespace {

void errline(const char *line) {
  FILE *f = Errstream ? Errstream : stderr;
  fputs(line, f);
  fflush(f);
}

void errwrite(const char *routine, const char *text) {
  char line[sizeof lastline];
  snprintf(line, sizeof line, "\n<<%s() %s>>\n", routine, text);
  if (repeats > 0 && strcmp(line, lastline) == 0) {
    if (++repeats > REPEATSHOWN) {
      unshown++;
      return;
    }
  } else {
    errsettle();
    memcpy(lastline, line, sizeof line);
    repeats = 1;
  }
  errline(line);
}

}  // namespace

void errsettle() {
  if (unshown > 0) {
    char line[200];
    snprintf(line, sizeof line, Errmid == 0 ? msgsjis("\n<<…直前の報告が更に %lld 回繰り返された>>\n")
                                            : "\n<<... the last report repeated %lld times>>\n",
             (long long)unshown);
    errline(line);
  }
  unshown = 0;
  repeats = 0;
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
