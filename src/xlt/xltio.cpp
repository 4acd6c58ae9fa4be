// xltio.cpp - reads and writes at positions of the two files of an XLT
// pair, and the lengths and end marks a slot measures of them.
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "xlt/xltpriv.h"

namespace {

// a file's length and whether its last byte is the end mark
void measure(FILE *f, int32_t *bytes, bool *endmark) {
  *bytes = 0;
  *endmark = false;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size <= 0 || st.st_size > 0x7FFFFFFFL) return;
  *bytes = (int32_t)st.st_size;
  unsigned char last = 0;
  *endmark = xltrawread(f, &last, 1, st.st_size - 1) == 1 && last == 0x1A;
}

}  // namespace

ssize_t xltrawread(FILE *f, void *buf, size_t n, int64_t pos) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fileno(f), (char *)buf + got, n - got, (off_t)(pos + (int64_t)got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += (size_t)r;
  }
  return (ssize_t)got;
}

bool xltrawwrite(FILE *f, struct iovec *v, int count, int64_t pos) {
  while (count > 0) {
    ssize_t w = pwritev(fileno(f), v, count, (off_t)pos);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    pos += w;
    while (count > 0 && (size_t)w >= v->iov_len) {
      w -= (ssize_t)v->iov_len;
      v++;
      count--;
    }
    if (count > 0) {
      v->iov_base = (char *)v->iov_base + w;
      v->iov_len -= (size_t)w;
    }
  }
  return true;
}

bool xltrawput(FILE *f, const void *bytes, size_t n, int64_t pos) {
  struct iovec v = {const_cast<void *>(bytes), n};
  return xltrawwrite(f, &v, 1, pos);
}

void xltmeasure(XltSlot *s) {
  measure(s->nodes, &s->nodebytes, &s->nodeend);
  // the node file's end mark follows whole records only
  if (s->nodeend && s->nodebytes % XLTRECBYTES != 1) s->nodeend = false;
  measure(s->texts, &s->textbytes, &s->textend);
}
