// xlt_fuzz.cpp - an XLT pair of arbitrary bytes: the input is split into a
// node file and a text file (a two-byte length of the node file first),
// the pair is opened and a fixed run of operations goes over it: walks,
// puts of new keys on both sides and between, gets, updates shorter and
// longer, cuts, moves of the current point, dumps, and a reopen.
//
// Checked on every input: no walk by key takes more steps than the node
// file has records, a put that succeeded reads back at once or the read
// reports the damage that stops it (an update written in place over a
// damaged file may overwrite texts of other records), every string number
// is free again afterwards, and no record written by an operation links to
// a node past the last record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/strings.h"
#include "harness.h"
#include "xlt/xlt.h"

namespace {

// the reports pass through here, counted, to where fuzzreports sends them
long Reported = 0;

ssize_t countreport(void *, const char *buf, size_t n) {
  Reported += (long)n;
  return (ssize_t)fwrite(buf, 1, n, fuzzreports());
}

FILE *counted() {
  cookie_io_functions_t io{};
  io.write = countreport;
  FILE *f = fopencookie(nullptr, "w", io);
  if (!f) abort();
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

[[noreturn]] void fault(const char *what, long n) {
  fprintf(stderr, "xlt: %s (%ld)\n", what, n);
  abort();
}

void writefile(const char *name, const uint8_t *p, size_t n) {
  FILE *f = fopen(name, "wb");
  if (!f) abort();
  if (n && fwrite(p, 1, n, f) != n) abort();
  if (fclose(f) != 0) abort();
}

std::string readfile(const char *name) {
  std::string s;
  FILE *f = fopen(name, "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

int32_t text(const char *t) { return nstmake(t); }

// the keys in order, by xltright from nothing (or xltleft from nothing);
// each step must give a key beyond the last, and no more keys than records
void walk(int16_t x, bool rightward) {
  int32_t bound = xltcount(x);
  int32_t key = -1;
  for (int32_t steps = 0;; steps++) {
    int32_t next = xltnbr(x, key < 0 ? 0 : key, key < 0 ? (rightward ? 'L' : 'R')
                                                       : (rightward ? 'r' : 'l'));
    if (next < 0) break;
    if (key >= 0) {
      int c = nstcmp(next, key);
      if (rightward ? c <= 0 : c >= 0) fault("a walk step went back", steps);
      nstfree(key);
    }
    key = next;
    if (steps > bound) fault("a walk longer than the records", steps);
  }
  if (key >= 0) nstfree(key);
}

// a put that succeeded finds its node and its data at once
void put(int16_t x, const char *k, const char *d) {
  int32_t key = text(k), data = text(d);
  int16_t n = xltput(x, key, data);
  if (n >= 0) {
    if (n >= xltcount(x)) fault("a put gave a node past the records", n);
    long before = Reported;
    if (xltfnd(x, key) != n && Reported == before) fault("a key just put is not found", n);
    int32_t got = xltdat(x, key);
    if ((got < 0 || !nsteq(got, data)) && Reported == before)
      fault("a key just put reads back other data", n);
    if (got >= 0) nstfree(got);
  }
  nstfree(key);
  nstfree(data);
}

void get(int16_t x, const char *k) {
  int32_t key = text(k);
  int32_t got = xltdat(x, key);
  if (got >= 0) nstfree(got);
  nstfree(key);
}

void cut(int16_t x, const char *k) {
  int32_t key = text(k);
  int32_t got = xltdel(x, key);
  if (got >= 0) nstfree(got);
  nstfree(key);
}

void down(int16_t x, const char *k) {
  int32_t key = text(k);
  int16_t n = xltdown(x, key);
  if (n >= xltcount(x)) fault("a move down to a node past the records", n);
  nstfree(key);
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// the four links of a record; false unless the record is well formed
bool links(const std::string &f, size_t n, long out[4]) {
  if (f.size() < (n + 1) * XLTRECBYTES) return false;
  const char *r = f.data() + n * XLTRECBYTES;
  for (int i = 0; i < 28; i++)
    if (hexdigit(r[i]) < 0) return false;
  if (r[28] != '\r' || r[29] != '\n') return false;
  for (int i = 0; i < 4; i++) {
    long v = 0;
    for (int j = 0; j < 4; j++) v = v * 16 + hexdigit(r[i * 4 + j]);
    out[i] = v;
  }
  return true;
}

// Every record that differs from what the input held was written by an
// operation: each link it holds that the input's record did not must be 0
// or name a record the file has.
void checklinks(const std::string &before, const std::string &after) {
  size_t count = after.size() / XLTRECBYTES;
  for (size_t n = 0; n < count; n++) {
    long now[4], was[4];
    if (!links(after, n, now)) continue;
    bool old = links(before, n, was);
    if (old && before.compare(n * XLTRECBYTES, XLTRECBYTES, after, n * XLTRECBYTES,
                              XLTRECBYTES) == 0)
      continue;
    for (int i = 0; i < 4; i++) {
      if (old && was[i] == now[i]) continue;
      if (now[i] != 0 && (size_t)now[i] >= count) fault("a link written past the records", (long)n);
    }
  }
}

void operations(int16_t x, uint8_t pick) {
  walk(x, true);
  walk(x, false);
  put(x, "m", "middle");
  put(x, "a", "left");
  put(x, "z", "right");
  put(x, "n", "between");
  put(x, "b", "between too");
  get(x, "m");
  get(x, "q");
  put(x, "m", "mid");                      // shorter: in place
  put(x, "m", "a much longer middle text");  // longer: appended
  put(x, "", "");
  walk(x, true);
  cut(x, "n");
  cut(x, "a");
  cut(x, "absent");
  walk(x, false);
  down(x, "sub");
  put(x, "k", "v");
  put(x, "j", "w");
  walk(x, true);
  xltmove(x, -1);
  xltmove(x, -1);
  xltmove(x, pick);
  walk(x, true);
  put(x, "p", "under a picked node");
  xltmove(x, (int32_t)xltcount(x) - 1);
  walk(x, false);
  xltmove(x, xltcount(x));
  xltmove(x, 0);
  int32_t n = xltcount(x);
  xltdmp(x, 0);
  xltdmp(x, 1);
  xltdmp(x, pick);
  xltdmp(x, n - 1);
  xltdmp(x, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Errstream = counted();
  Errmid = 1;  // reports in English when they are shown
  if (nstini(400, 8000, 8000 - 1024) != 0 || xltini(4) != 0) {
    fprintf(stderr, "fuzz: no string area or no XLT table\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  size_t split = (size_t)data[0] | (size_t)data[1] << 8;
  uint8_t pick = data[2];
  data += 3;
  size -= 3;
  if (split > size) split = size;
  fuzzscratch();
  writefile("d.XLP", data, split);
  writefile("d.XLE", data + split, size - split);
  std::string before = readfile("d.XLP");
  int32_t nums = nstfrees();
  int32_t name = text("d");
  int16_t x = xltopn(name, -1);
  if (x >= 0) {
    operations(x, pick);
    if (xltcls(x) != x) fault("close failed", x);
    x = xltopn(name, -1);
    if (x < 0) fault("a pair opened once does not open again", 0);
    walk(x, true);
    down(x, "sub");
    walk(x, false);
    xltcls(x);
    checklinks(before, readfile("d.XLP"));
  }
  nstfree(name);
  if (nstfrees() != nums) fault("string numbers kept", nums - nstfrees());
  unlink("d.XLP");
  unlink("d.XLE");
  fuzzhome();
  return 0;
}
