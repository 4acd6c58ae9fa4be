// sjis.cpp - the converters between Shift-JIS and UTF-8, one of each for
// every user: neither direction keeps a state between characters.
#include "core/sjis.h"

namespace {

iconv_t opened(iconv_t *cd, bool *tried, const char *to, const char *from) {
  if (!*tried) {
    *tried = true;
    *cd = iconv_open(to, from);
  }
  return *cd;
}

}  // namespace

iconv_t sjistoutf8() {
  static iconv_t cd = SJISNOCONV;
  static bool tried;
  return opened(&cd, &tried, "UTF-8", "CP932");
}

iconv_t sjisfromutf8() {
  static iconv_t cd = SJISNOCONV;
  static bool tried;
  return opened(&cd, &tried, "CP932", "UTF-8");
}
