// fixture.h - the storage areas at chosen sizes for the unit tests, with the
// reports of errshow captured in a temporary file so tests can read them back.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/cells.h"
#include "core/files.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "core/value.h"

namespace tavtest {

struct Sizes {
  int16_t nums = 4000;    // string numbers (-N)
  int16_t text = 20000;   // bytes in each half of the text store (-E)
  int16_t change = -1;    // the change offset; -1 gives text - 512 as at start-up
  int16_t pairs = 7000;   // pairs of the cell area (-C)
  int16_t names = 3000;   // slots of the hash table (-H)
};

// Everything a file holds from byte `from` on.
inline std::string filefrom(FILE *f, long from) {
  fflush(f);
  std::string all;
  if (fseek(f, from, SEEK_SET) != 0) return all;
  int c;
  while ((c = getc(f)) != EOF) all.push_back((char)c);
  fseek(f, 0, SEEK_END);
  return all;
}

inline std::string filebytes(FILE *f) { return filefrom(f, 0); }

// "\n<<routine() text>>\n", the form of one report
inline std::string report(const char *routine, const std::string &text) {
  return "\n<<" + std::string(routine) + "() " + text + ">>\n";
}

// Runs fn on a thread with a stack of the given size and waits for it.
inline void onstack(size_t bytes, const std::function<void()> &fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto body = [](void *p) -> void * {
    (*static_cast<const std::function<void()> *>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()> *>(&fn)), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

class Storage : public ::testing::Test {
 protected:
  void SetUp() override { start(Sizes{}); }
  void TearDown() override { stop(); }

  // Creates every storage area as interpreter start-up does, English reports.
  void start(const Sizes &s) {
    sizes = s;
    errfile = tmpfile();
    ASSERT_NE(errfile, nullptr);
    Errstream = errfile;
    Errmid = 1;
    seen = 0;
    int16_t change = s.change == -1 ? (int16_t)(s.text - 512) : s.change;
    ASSERT_EQ(nstini(s.nums, s.text, change), 0);
    ASSERT_EQ(celini(s.pairs), 0);
    ASSERT_EQ(hshini(s.names), 0);
    hshkeys();
    Bascount = 0;
    for (int i = 0; i < 5; i++) Lftstd.stream[i] = tmpfile();
    lftini();
    *celword(0) = NIL;
    running = true;
  }

  void stop() {
    if (!running) return;
    running = false;
    for (int16_t h = 0; h < LFTMAX; h++) {
      FileSlot *slot = lftslot(h);
      if (slot->stream) fclose(slot->stream);
      slot->stream = nullptr;
    }
    celscratch();  // what a test wrote through a failed location
    hshend();
    celend();
    nstend();
    errsettle();  // a count of repeated reports belongs to this test alone
    Errstream = nullptr;
    Errmid = 0;
    fclose(errfile);
    errfile = nullptr;
  }

  void restart(const Sizes &s) {
    stop();
    start(s);
  }

  // The reports written since the last call. Each call counts as the next
  // prompt does: the count of repeated reports, if any, is written first.
  std::string reports() {
    errsettle();
    std::string r = filefrom(errfile, seen);
    seen += (long)r.size();
    return r;
  }

  // The text of a string number, or "<undefined>".
  static std::string text(int16_t s) {
    if (!nstused(s)) return "<undefined>";
    return std::string((const char *)nstptr(s), (size_t)nstlen(s));
  }

  static int16_t make(const std::string &t) {
    return nstmakelen(t.data(), (int32_t)t.size());
  }
  static Value sym(const std::string &t) { return mkval(SYMBOL, make(t)); }
  static Value str(const std::string &t) { return mkval(STRING, make(t)); }

  // A proper list of the values, which it takes over.
  static Value list(std::initializer_list<Value> items) {
    Value v = NIL;
    for (auto it = items.end(); it != items.begin();) v = lstcons(*--it, v);
    return v;
  }
  static Value dotted(Value car, Value cdr) { return lstcons(car, cdr); }

  // A value written as the tests read it: symbols bare, strings quoted,
  // numbers in decimal, lists in parentheses with a dotted tail.
  static std::string shape(Value v) {
    switch (valtag(v)) {
      case EMPTY: return "#emp";
      case NIL: return "nil";
      case UNKNOWN: return "unk";
      case TRUE: return "t";
      case NUMBER: return std::to_string(valpay(v));
      case LOC: return std::string("#").append(std::to_string(valpay(v)));
      case SYMBOL: return text(val16(v));
      case STRING: return std::string("\"").append(text(val16(v))).append("\"");
      case LIST: {
        std::string r = "(";
        for (int32_t n = 0; islist(v) && n < celwords(); n++) {
          if (n) r += " ";
          r += shape(*lstcarptr(v));
          v = *lstcdrptr(v);
        }
        if (v != NIL) r.append(" . ").append(shape(v));
        return r + ")";
      }
      default: return std::string("#").append(std::to_string(valtag(v)));
    }
  }

  Sizes sizes;
  FILE *errfile = nullptr;
  long seen = 0;
  bool running = false;
};

}  // namespace tavtest
