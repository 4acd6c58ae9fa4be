// xlt_fixture.h - a whole interpreter with the XLT table, working in a
// directory of its own, and the bytes of the files it writes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "lisp.h"
#include "xlt/xlt.h"
#include "scratch.h"

namespace tavxlt {

// one node record as the node file holds it
inline std::string rec(unsigned u, unsigned l, unsigned d, unsigned r, unsigned key,
                       unsigned data) {
  char buf[40];
  snprintf(buf, sizeof buf, "%04X%04X%04X%04X%06X%06X\r\n", u, l, d, r, key, data);
  return buf;
}

// a node file: the records and the end mark
inline std::string nodes(std::initializer_list<std::string> recs) {
  std::string s;
  for (const std::string &r : recs) s += r;
  return s + "\x1A";
}

// a text file: the entries, given as their bytes, and the end mark
inline std::string texts(const std::string &entries) { return entries + "\x1A"; }

inline std::string readall(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  int c;
  while ((c = getc(f)) != EOF) s.push_back((char)c);
  fclose(f);
  return s;
}

inline void writeall(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// bytes with every byte outside printable ASCII as \xHH, for messages
inline std::string shown(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back((char)c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

class XltTest : public tavlisp::LispTest {
 protected:
  void SetUp() override {
    LispTest::SetUp();
    ASSERT_EQ(xltini(4), 0);
    ASSERT_TRUE(tavtest::enterscratch("tav-xlt-", &dir, &home));
  }

  void TearDown() override {
    xltend();
    LispTest::TearDown();
    if (chdir(home.c_str()) != 0) return;
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
  }

  // the reports written since the last call
  std::string reports() {
    std::string all = errors();
    std::string r = all.substr(seen);
    seen = all.size();
    return r;
  }

  void expectfiles(const std::string &base, const std::string &node, const std::string &text) {
    EXPECT_EQ(shown(readall(base + ".XLP")), shown(node));
    EXPECT_EQ(shown(readall(base + ".XLE")), shown(text));
  }

  std::string dir, home;
  size_t seen = 0;
};

}  // namespace tavxlt
