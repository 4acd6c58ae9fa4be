// report.cpp - error reports in the current language; Japanese texts are
// converted from the sources' UTF-8 to Shift-JIS once and kept.
#include "report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "sjis.h"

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

static void errwrite(const char *routine, const char *text) {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n<<%s() %s>>\n", routine, text);
  fflush(f);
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
