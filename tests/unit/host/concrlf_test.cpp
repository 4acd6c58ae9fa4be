// concrlf_test.cpp - console input on a pipe: the CR of a CR LF dropped as
// a DOS text file's is, whatever the reads cut, and a CR alone kept.
#include "host/console.h"

#include "core/interrupt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using std::string;

namespace {

struct PipeEnds {
  int r = -1, w = -1;
  PipeEnds() {
    int p[2];
    if (pipe(p) == 0) {
      r = p[0];
      w = p[1];
    }
  }
  ~PipeEnds() {
    closew();
    if (r >= 0) close(r);
  }
  void closew() {
    if (w >= 0) close(w);
    w = -1;
  }
};

// Everything the console stream gives for text written whole, or a byte a
// write (each then a read of its own on the other side).
string readthrough(const string &text, bool bytewise) {
  PipeEnds p;
  EXPECT_GE(p.r, 0);
  FILE *fp = conopenin(p.r);
  EXPECT_NE(fp, nullptr);
  if (!fp) return "";
  std::thread writer([&] {
    if (!bytewise) {
      EXPECT_EQ(write(p.w, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    } else {
      for (char c : text) {
        EXPECT_EQ(write(p.w, &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    p.closew();
  });
  string got;
  int c;
  while ((c = fgetc(fp)) != EOF) got += static_cast<char>(c);
  writer.join();
  fclose(fp);
  return got;
}

TEST(ConsoleCrLf, CrBeforeLfIsDroppedCrAloneStays) {
  const struct {
    const char *in, *want;
  } cases[] = {
      {"(+ 1 2)\r\n", "(+ 1 2)\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n", "a\rb\n"},
      {"a\r\r\n", "a\r\n"},
      {"a\r", "a\r"},  // the end of the input lets the CR out as it is
      {"\r\n\r\n", "\n\n"},
      {"\xe3\x81\x82\r\n", "\x82\xa0\n"},  // after a character taken into Shift-JIS
      {"\xe3\x81\r\n", "\xe3\x81\n"},      // after a character left unfinished
  };
  for (const auto &k : cases)
    for (bool bytewise : {false, true})
      EXPECT_EQ(readthrough(k.in, bytewise), k.want)
          << "input \"" << k.in << "\"" << (bytewise ? " a byte a read" : " whole");
}

TEST(ConsoleCrLf, AWaitingCrOutlivesAReadTheFlagCutShort) {
  struct Down {
    ~Down() { Intflag = 0; }
  } down;
  PipeEnds p;
  FILE *fp = conopenin(p.r);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(write(p.w, "\r", 1), 1);  // alone: it waits for the next byte
  std::thread raiser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Intflag = 1;
  });
  EXPECT_EQ(fgetc(fp), EOF);
  raiser.join();
  EXPECT_TRUE(ferror(fp));
  Intflag = 0;
  clearerr(fp);
  ASSERT_EQ(write(p.w, "x\n", 2), 2);
  p.closew();
  string got;
  int c;
  while ((c = fgetc(fp)) != EOF) got += static_cast<char>(c);
  EXPECT_EQ(got, "\rx\n");
  fclose(fp);
}

}  // namespace
