// strout.cpp - writing texts: the printable form with escapes, the bytes as
// they are, and the dumps of one number and of the whole area.
#include "core/strings.h"

#include <cstdio>

#include "core/report.h"
#include "core/sjis.h"
#include "core/strpriv.h"

using namespace strpriv;

namespace {

// the text of s for writing; an empty entry writes "<<NULL>>" instead
bool nstwritable(FILE *f, int32_t s, const uint8_t **t, int32_t *len) {
  if (!f) return false;
  if (textof(s, t, len)) return true;
  fputs("<<NULL>>", f);
  return false;
}

}  // namespace

void nstout(FILE *f, int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!nstwritable(f, s, &t, &len)) return;
  for (int32_t i = 0; i < len; i++) {
    uint8_t c = t[i];
    if (sjislead(c) && i + 1 < len) {
      putc(c, f);
      putc(t[++i], f);
    } else if (c >= 0x20 && c <= 0x7E) {
      putc(c, f);
    } else {
      // also a lead byte closing the text: escaped, so it reads back
      fprintf(f, "&%02X", c);
    }
  }
}

bool nstwrite(FILE *f, int32_t s) {
  const uint8_t *t;
  int32_t len;
  if (!f) return false;
  if (!textof(s, &t, &len)) return fputs("<<NULL>>", f) != EOF;
  return fwrite(t, 1, (size_t)len, f) == (size_t)len;
}

void nstdmp(int32_t s) {
  FILE *f = errmore();
  fprintf(f, "%4d.", s);
  if (!inuse(s)) {
    fputs("<<NULL>>\n", f);
    return;
  }
  EstPos text;
  int32_t len = estdec(ent(s), &text);
  fprintf(f, "(%08lX/%08lX,%ld/%ld)%c", (unsigned long)ent(s), (unsigned long)text,
          (long)estreclen(ent(s)), (long)len, '"');
  nstout(f, s);
  fprintf(f, "%c\n", '"');
}

void nstdmpa() {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n*** NSTDMPA ***\n");
  fprintf(f, "SIZE OF NST POINTER AREA = %5d\n", Nsize);
  fprintf(f, "SIZE OF NST STRING AREA  = %5d\n", (int)Esize);
  fprintf(f, "OFFSET OF S. AREA CHANGE = %5d\n", (int)Csize);
  fprintf(f, "NEXT POINT   = %08lX\n", (unsigned long)nstnext());
  fprintf(f, "CHANGE POINT = %08lX\n", (unsigned long)(uint32_t)Changept);
  fprintf(f, "AREA1 HEAD = %08lX  AREA1 TAIL = %08lX\n", 0ul, (unsigned long)(Esize - 1));
  fprintf(f, "AREA2 HEAD = %08lX  AREA2 TAIL = %08lX\n", (unsigned long)Esize,
          (unsigned long)(2 * Esize - 1));
  for (int32_t i = 0; i < Nsize; i++)
    if (inuse(i)) nstdmp(i);
}
