// conconv.cpp - the console's conversions: Shift-JIS and the terminal's UTF-8,
// and UTF-8 for the line editor, bytes that are not UTF-8 kept as they are.
#include <cerrno>
#include <cstring>

#include "core/report.h"
#include "core/sjis.h"
#include "host/conpriv.h"

using namespace conpriv;

namespace conpriv {

// Converts as much as fits; a byte iconv refuses (not a character of the
// source code, or one the target has no place for) is copied as it is. With
// tail given, a character left unfinished at the end is not converted: its
// bytes are counted there, to be converted with the bytes that follow.
// Shift-JIS and UTF-8 both keep ASCII as it is and neither has a state
// between characters, so ASCII is copied without the converter.
size_t convert(iconv_t (*open)(), const char *in, size_t n, char *out, size_t outsize,
               size_t *tail) {
  size_t o = 0;
  while (n > 0 && o < outsize) {
    iconv_t cd = static_cast<unsigned char>(*in) < 0x80 ? NOCONV : open();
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

// whether this line of input has had its character without a Shift-JIS
// form said already
bool Inputsaid = false;

size_t inputsjis(const char *in, size_t n, char *out, size_t outsize) {
  size_t o = 0, i = 0;
  while (i < n && o < outsize) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      if (b == '\n') Inputsaid = false;
      out[o++] = in[i++];
      continue;
    }
    long code;
    size_t k = conutf8char(in + i, n - i, &code);
    if (k == 0 || code < 0) {  // not UTF-8: the byte as it is
      out[o++] = in[i++];
      continue;
    }
    iconv_t cd = sjisfromutf8();
    char *ip = const_cast<char *>(in + i), *op = out + o;
    size_t il = k, ol = outsize - o;
    size_t r = cd == NOCONV ? static_cast<size_t>(-1) : iconv(cd, &ip, &il, &op, &ol);
    int e = errno;
    if (r != static_cast<size_t>(-1) && il == 0) {
      o = static_cast<size_t>(op - out);
    } else {
      if (cd != NOCONV) iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (cd != NOCONV && e == E2BIG) break;  // no room left
      if (!Inputsaid)
        errshowf("conread", "U+%04lX はシフトJISにない文字; ? として読む",
                 "U+%04lX has no Shift-JIS form; read as ?", code);
      Inputsaid = true;
      out[o++] = '?';
    }
    i += k;
  }
  return o;
}

// Bytes that are not UTF-8 travel through the line editor as U+DC80 to
// U+DCFF and come out as the same bytes again.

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

}  // namespace conpriv

size_t consjistoutf8(const char *in, size_t n, char *out, size_t outsize) {
  return convert(sjistoutf8, in, n, out, outsize);
}

size_t conutf8tosjis(const char *in, size_t n, char *out, size_t outsize) {
  return convert(sjisfromutf8, in, n, out, outsize);
}

void conoutside(const char *text, char *out, size_t outsize) {
  size_t n = strlen(text);
  if (Mode == CONUTF8) n = conutf8tosjis(text, n, out, outsize - 1);
  else memcpy(out, text, n = n < outsize - 1 ? n : outsize - 1);
  out[n] = 0;
}

size_t conutf8char(const char *p, size_t n, long *code) {
  wchar_t wc = 0;
  size_t k = n > 0 ? utf8one(reinterpret_cast<const unsigned char *>(p), n, &wc) : 0;
  bool bad = (static_cast<unsigned long>(wc) & ~0xffUL) == RAWBYTE && (wc & 0xff) >= 0x80;
  *code = bad ? -1 : static_cast<long>(wc);
  return k;
}
