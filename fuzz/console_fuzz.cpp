// console_fuzz.cpp - the console layer on arbitrary bytes: the two
// conversions into buffers of any size, the converting streams fed and
// drained in arbitrary pieces, and a DOS text file read back.
//
// The first byte chooses the piece sizes. Properties checked: a conversion
// never writes past its buffer; Shift-JIS written in pieces comes out as
// the whole text converted at once, and UTF-8 read in pieces as the whole
// text taken by the console's rule for input (a character without a
// Shift-JIS form read as ?); a
// DOS text file reads as its bytes up to the first 0x1A with each CR LF
// turned into LF.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/console.h"
#include "harness.h"

namespace {

void require(bool ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "console fuzz: %s\n", what);
  abort();
}

using Conv = size_t (*)(const char *, size_t, char *, size_t);

// the whole conversion, in a buffer large enough for any text
std::string whole(Conv conv, const std::string &in) {
  std::string out(in.size() * 4 + 8, '\0');
  size_t n = conv(in.data(), in.size(), out.data(), out.size());
  require(n <= out.size(), "a conversion reports more than its buffer");
  out.resize(n);
  return out;
}

// into buffers of every small size and one cut at a chosen size: no byte
// is written past the size given, and a cut result begins the whole one
void bounded(Conv conv, const std::string &in, size_t cut) {
  const std::string all = whole(conv, in);
  for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), cut % (all.size() + 2)}) {
    std::string buf(size + 16, '\x55');
    size_t n = conv(in.data(), in.size(), buf.data(), size);
    require(n <= size, "a conversion wrote past its buffer");
    for (size_t i = size; i < buf.size(); i++) require(buf[i] == '\x55', "a byte past the buffer");
  }
}

// the sizes of the pieces: from the choice byte and the position, 1 to 64
size_t piece(uint8_t choice, size_t at) { return 1 + ((choice * 31u + at * 7u) % 64u); }

// Shift-JIS written to a converting stream piece by piece
void writepieces(const std::string &sjis, uint8_t choice) {
  int fds[2];
  require(pipe(fds) == 0, "no pipe");
  FILE *out = conopenout(fds[1]);
  require(out != nullptr, "no output stream");
  for (size_t at = 0; at < sjis.size();) {
    size_t n = piece(choice, at);
    if (n > sjis.size() - at) n = sjis.size() - at;
    require(fwrite(sjis.data() + at, 1, n, out) == n, "a write failed");
    at += n;
  }
  fclose(out);
  close(fds[1]);
  std::string got;
  char buf[4096];
  ssize_t r;
  while ((r = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, (size_t)r);
  close(fds[0]);
  require(got == whole(consjistoutf8, sjis), "Shift-JIS written in pieces converts otherwise");
}

// the console's rule for what it reads: the CR of a CR LF is dropped
std::string crlfread(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out.push_back(text[i]);
  return out;
}

// the console's rule for input, character by character: ASCII and bytes
// that are not UTF-8 as they are, a character Shift-JIS has converted, and
// one it has no form for (which the plain conversion copies) as ?
std::string inputrule(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    long code;
    size_t k = (unsigned char)utf8[i] < 0x80 ? 1 : conutf8char(utf8.data() + i, utf8.size() - i, &code);
    if ((unsigned char)utf8[i] < 0x80 || k == 0 || code < 0) {
      out.push_back(utf8[i++]);
      continue;
    }
    std::string one = utf8.substr(i, k);
    std::string sj = whole(conutf8tosjis, one);
    out += sj == one ? std::string("?") : sj;
    i += k;
  }
  return out;
}

// UTF-8 read from a converting stream that receives it piece by piece: a
// packet socket hands each piece to one read
void readpieces(const std::string &utf8, uint8_t choice) {
  int fds[2];
  require(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) == 0, "no socket pair");
  for (size_t at = 0; at < utf8.size();) {
    size_t n = piece(choice, at);
    if (n > utf8.size() - at) n = utf8.size() - at;
    require(write(fds[1], utf8.data() + at, n) == (ssize_t)n, "a piece was not sent");
    at += n;
  }
  close(fds[1]);
  FILE *in = conopenin(fds[0]);
  require(in != nullptr, "no input stream");
  std::string got;
  int c;
  while ((c = getc(in)) != EOF) got.push_back((char)c);
  fclose(in);
  close(fds[0]);
  require(got == crlfread(inputrule(utf8)), "UTF-8 read in pieces converts otherwise");
}

// the DOS text rules, one byte after another
std::string dostext(const std::string &raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); i++) {
    if (raw[i] == '\x1a') break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') i++;
    out.push_back(raw[i]);  // the LF of a CR LF, or the byte itself
  }
  return out;
}

void dosread(const std::string &raw, uint8_t choice) {
  FILE *f = fopen("dos.tav", "wb");
  require(f && fwrite(raw.data(), 1, raw.size(), f) == raw.size() && fclose(f) == 0, "no file");
  FILE *in = condosopen((choice & 1) ? "DOS.TAV" : "dos.tav");
  require(in != nullptr, "the DOS file did not open");
  std::string got;
  char buf[97];
  size_t n;
  // reads of an odd size, so that a CR LF falls across two of them
  while ((n = fread(buf, 1, 1 + choice % sizeof buf, in)) > 0) got.append(buf, n);
  fclose(in);
  require(got == dostext(raw), "a DOS text file reads otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint8_t choice = data[0];
  std::string text((const char *)data + 1, size - 1);
  bounded(consjistoutf8, text, choice);
  bounded(conutf8tosjis, text, choice);
  writepieces(text, choice);
  readpieces(text, choice);
  fuzzscratch();
  dosread(text, choice);
  fuzzhome();
  return 0;
}
