// xlt_hard_test.cpp - the XLT pair under faults found by fuzzing and under
// failing writes: walks by key in a damaged file always move on, and a put,
// update or cut whose writes fail says so and leaves the files readable.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "xlt_fixture.h"

// The pair's records and texts are written with pwritev alone. This one
// passes every call on, except that while Failwrite is 0 or more it counts
// down and makes the call it reaches 0 on fail as a full or broken disk
// would: that write and every one after it until Failwrite is set back to -1.
namespace {
int Failwrite = -1;
bool Failing = false;
}  // namespace

extern "C" ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t pos) {
  if (Failing || (Failwrite >= 0 && Failwrite-- == 0)) {
    Failing = true;
    errno = ENOSPC;
    return -1;
  }
  using Real = ssize_t (*)(int, const struct iovec *, int, off_t);
  static Real real = (Real)dlsym(RTLD_NEXT, "pwritev");
  return real(fd, iov, count, pos);
}

namespace {

using tavxlt::nodes;
using tavxlt::readall;
using tavxlt::rec;
using tavxlt::texts;
using tavxlt::writeall;
using tavxlt::XltTest;

// b at 3 with data 1 at 7, a at 11 with data 2 at 15
const std::string AB = "0\r\n1b\r\n11\r\n1a\r\n12\r\n";

struct Step {
  const char *name;
  std::string node;
  const char *form, *result;
};

// Links that disagree with the keys' order: the neighbour a link names may
// lie on the wrong side of the key. A walk by xltright or xltleft that took
// it would go back, and a program walking until nil would never end.
class XltHardWalk : public XltTest {};

TEST_F(XltHardWalk, NeighbourOnTheWrongSideEndsTheWalk) {
  const std::vector<Step> cases = {
      {"right link to a smaller key", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 2, 3, 7),
                                             rec(0, 1, 0, 0, 11, 15)}),
       "(xltright 0 \"b\")", "nil"},
      {"left link to a larger key", nodes({rec(0, 0, 2, 0, 0, 0), rec(0, 0, 0, 2, 3, 7),
                                           rec(0, 1, 0, 0, 11, 15)}),
       "(xltleft 0 \"a\")", "nil"},
  };
  for (const Step &c : cases) {
    SCOPED_TRACE(c.name);
    writeall("w.XLP", c.node);
    writeall("w.XLE", texts(AB));
    ASSERT_EQ(run("(xltopen \"w\")"), "0");
    reports();
    EXPECT_EQ(run(c.form), c.result);
    EXPECT_NE(reports().find("<<xltred() broken XLT file>>"), std::string::npos);
    EXPECT_EQ(run("(xltclose 0)"), "0");
  }
}

// A sibling whose parent link names no record: a new node put beside it
// would take that link over. The put fails with a report and writes nothing.
TEST_F(XltHardWalk, SiblingWithItsParentPastTheRecords) {
  const std::string node = nodes({rec(0, 0, 1, 0, 0, 0), rec(0x40, 0, 0, 0, 3, 7)});
  const std::vector<Step> cases = {
      {"a new smallest key", node, "(xltput 0 \"a\" \"x\")", "unk"},
      {"a new largest key", node, "(xltput 0 \"c\" \"x\")", "unk"},
      {"an update of the sibling", node, "(xltput 0 \"b\" \"2\")", "1"},
  };
  for (const Step &c : cases) {
    SCOPED_TRACE(c.name);
    writeall("w.XLP", c.node);
    writeall("w.XLE", texts(AB));
    ASSERT_EQ(run("(xltopen \"w\")"), "0");
    reports();
    EXPECT_EQ(run(c.form), c.result);
    if (std::string(c.result) == "unk") {
      EXPECT_NE(reports().find("<<xltred() broken XLT file>>"), std::string::npos);
      EXPECT_EQ(readall("w.XLP"), c.node);
    }
    EXPECT_EQ(run("(xltclose 0)"), "0");
  }
}

// A damaged record whose data position names its own key's entry: an
// update written there in place would change the key, and the key just
// updated would no longer be found. The update goes to the end instead.
TEST_F(XltHardWalk, UpdateInPlaceNeverOverwritesTheKey) {
  writeall("w.XLP", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 3)}));
  writeall("w.XLE", texts(AB));
  ASSERT_EQ(run("(xltopen \"w\")"), "0");
  EXPECT_EQ(run("(xltget 0 \"b\")"), "\"b\"");
  EXPECT_EQ(run("(xltput 0 \"b\" \"x\")"), "1");
  EXPECT_EQ(run("(xltget 0 \"b\")"), "\"x\"");
  EXPECT_EQ(run("(xltright 0)"), "\"b\"");
  EXPECT_EQ(run("(xltclose 0)"), "0");
  ASSERT_EQ(run("(xltopen \"w\")"), "0");
  EXPECT_EQ(run("(xltget 0 \"b\")"), "\"x\"");
  EXPECT_EQ(run("(xltclose 0)"), "0");
}

// Writes that fail part of the way through an operation. After each, the
// operation has said it failed (or what it said holds), the keys put before
// read back, the walk in ascending order gives them all, no record links past
// the last one, and once writing works again the pair takes puts and the
// files reopen with everything in them.
class XltHardWrites : public XltTest {
 protected:
  void TearDown() override {
    Failwrite = -1;
    Failing = false;
    XltTest::TearDown();
  }

  // the keys by xltright from nothing, joined by blanks
  std::string walk() {
    std::string all, key = "nil";
    for (int i = 0; i < 100; i++) {
      std::string next = run(("(xltright 0 " + key + ")").c_str());
      if (next == "nil") return all;
      all += (all.empty() ? "" : " ") + next;
      key = next;
    }
    return all + " ...";
  }

  // no U, L, D or R names a record past the last whole one
  void linkswithin(const std::string &file) {
    std::string f = readall(file);
    size_t count = f.size() / 30;
    for (size_t n = 0; n < count; n++)
      for (int i = 0; i < 4; i++) {
        unsigned v = (unsigned)std::stoul(f.substr(n * 30 + (size_t)i * 4, 4), nullptr, 16);
        EXPECT_TRUE(v == 0 || v < count) << "record " << n << " link " << i << " names " << v;
      }
    EXPECT_EQ(f.size() % 30, 1u) << "the node file holds whole records and its end mark";
    EXPECT_EQ(f.empty() ? 0 : f.back(), '\x1A');
    std::string t = readall("h.XLE");
    EXPECT_EQ(t.empty() ? 0 : t.back(), '\x1A') << "the text file ends with its end mark";
  }
};

struct Change {
  const char *name;
  const char *form;
  // the walk after the change: when it took effect, and when it did not
  const char *done, *undone;
  const char *key, *data, *olddata;  // the key changed, and its data after and before
};

TEST_F(XltHardWrites, EveryWriteOfAChangeMayFail) {
  const std::vector<Change> changes = {
      {"a first child", "(xltput 0 \"k\" \"v\")", "\"k\"", "", "\"k\"", "\"v\"", "nil"},
      {"a new smallest key", "(xltput 0 \"a\" \"new\")", "\"a\" \"b\" \"d\" \"f\"",
       "\"b\" \"d\" \"f\"", "\"a\"", "\"new\"", "nil"},
      {"a new largest key", "(xltput 0 \"g\" \"new\")", "\"b\" \"d\" \"f\" \"g\"",
       "\"b\" \"d\" \"f\"", "\"g\"", "\"new\"", "nil"},
      {"a key between two", "(xltput 0 \"c\" \"new\")", "\"b\" \"c\" \"d\" \"f\"",
       "\"b\" \"d\" \"f\"", "\"c\"", "\"new\"", "nil"},
      {"a key between two, leftward", "(xltput 0 \"e\" \"new\")", "\"b\" \"d\" \"e\" \"f\"",
       "\"b\" \"d\" \"f\"", "\"e\"", "\"new\"", "nil"},
      {"an update in place", "(xltput 0 \"d\" \"x\")", "\"b\" \"d\" \"f\"", "\"b\" \"d\" \"f\"",
       "\"d\"", "\"x\"", "\"dd\""},
      {"an update appended", "(xltput 0 \"d\" \"a longer text\")", "\"b\" \"d\" \"f\"",
       "\"b\" \"d\" \"f\"", "\"d\"", "\"a longer text\"", "\"dd\""},
      {"a cut in the middle", "(xltcut 0 \"d\")", "\"b\" \"f\"", "\"b\" \"d\" \"f\"", "\"d\"",
       "nil", "\"dd\""},
      {"a cut of the smallest", "(xltcut 0 \"b\")", "\"d\" \"f\"", "\"b\" \"d\" \"f\"", "\"b\"",
       "nil", "\"bb\""},
  };
  for (const Change &c : changes) {
    bool first = std::string(c.name) == "a first child";
    for (int fail = 0; fail < 8; fail++) {
      SCOPED_TRACE(std::string(c.name) + ", write " + std::to_string(fail) + " fails");
      remove("h.XLP");
      remove("h.XLE");
      ASSERT_EQ(run("(xltopen \"h\")"), "0");
      if (!first) {
        // f, b, d: the side entry ends on d
        run("(xltput 0 \"f\" \"ff\")");
        run("(xltput 0 \"b\" \"bb\")");
        run("(xltput 0 \"d\" \"dd\")");
      }
      reports();
      Failwrite = fail;
      std::string result = run(c.form);
      bool reached = Failing;
      Failwrite = -1;
      Failing = false;
      std::string said = reports();
      bool cut = std::string(c.form).find("xltcut") != std::string::npos;
      bool failed = cut ? result == "nil" : result == "unk";
      if (!reached) {
        // the change took fewer writes than this: it must have worked
        EXPECT_FALSE(failed) << result << said;
        EXPECT_EQ(walk(), c.done);
        run("(xltclose 0)");
        break;
      }
      if (failed) {
        EXPECT_NE(said, "") << "a failure with no report";
        if (!cut) {
          EXPECT_NE(said.find("<<lspxltput() failed>>"), std::string::npos) << said;
        }
      }
      // what was there before is intact; the change itself either took
      // effect or not, but only when it was acknowledged it must have
      std::string w = walk();
      if (failed)
        EXPECT_TRUE(w == c.done || w == c.undone) << w;
      else
        EXPECT_EQ(w, c.done);
      std::string now = run((std::string("(xltget 0 ") + c.key + ")").c_str());
      if (failed)
        EXPECT_TRUE(now == c.data || now == c.olddata) << now;
      else
        EXPECT_EQ(now, c.data);
      if (!first) {
        for (const char *k : {"b", "d", "f"}) {
          if (*k == c.key[1]) continue;
          EXPECT_EQ(run((std::string("(xltget 0 \"") + k + "\")").c_str()),
                    std::string("\"") + k + k + "\"");
        }
      }
      // writing works again: the pair takes a put, and reopens whole
      EXPECT_NE(run("(xltput 0 \"zz\" \"last\")"), "unk") << reports();
      EXPECT_EQ(run("(xltclose 0)"), "0");
      linkswithin("h.XLP");
      ASSERT_EQ(run("(xltopen \"h\")"), "0");
      EXPECT_EQ(run("(xltget 0 \"zz\")"), "\"last\"");
      EXPECT_NE(run("(xltput 0 \"zzz\" \"after\")"), "unk") << reports();
      EXPECT_EQ(run("(xltget 0 \"zzz\")"), "\"after\"");
      run("(xltclose 0)");
    }
  }
}

// A file-size limit that the files reach in the middle of a run of puts:
// every put either gives its node number and reads back, or reports
// "failed" and gives unk; the files stay whole, and after the limit is
// lifted they reopen with every acknowledged key and take new puts.
TEST_F(XltHardWrites, PutsUnderAFileSizeLimit) {
  for (rlim_t limit : {200, 700, 1000, 1313}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    remove("h.XLP");
    remove("h.XLE");
    ASSERT_EQ(run("(xltopen \"h\")"), "0");
    // the reports go to memory while the limit holds: the test's own file
    // for them is limited too
    static char room[1 << 20];
    FILE *mem = fmemopen(room, sizeof room, "w+");
    ASSERT_NE(mem, nullptr);
    FILE *filed = errf;
    errf = Errstream = mem;
    seen = 0;
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = limit;
    void (*was)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    std::vector<std::string> acked;
    int failures = 0;
    for (int i = 0; i < 60; i++) {
      char key[16];
      snprintf(key, sizeof key, "k%02d", (i * 37) % 60);
      std::string r = run((std::string("(xltput 0 \"") + key + "\" \"data of " + key + "\")").c_str());
      std::string said = reports();
      if (r == "unk") {
        failures++;
        EXPECT_NE(said.find("<<lspxltput() failed>>"), std::string::npos) << said;
        continue;
      }
      EXPECT_EQ(said, "");
      acked.push_back(key);
      EXPECT_EQ(run((std::string("(xltget 0 \"") + key + "\")").c_str()),
                std::string("\"data of ") + key + "\"");
    }
    // an update no longer than the old data is written in place
    if (!acked.empty()) {
      EXPECT_NE(run(("(xltput 0 \"" + acked[0] + "\" \"x\")").c_str()), "unk") << reports();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, was);
    errf = Errstream = filed;
    fclose(mem);
    seen = errors().size();
    EXPECT_GT(failures, 0) << "the limit was never reached";
    EXPECT_EQ(run("(xltclose 0)"), "0");
    linkswithin("h.XLP");
    std::sort(acked.begin(), acked.end());
    std::string want;
    for (const std::string &k : acked) want += (want.empty() ? "\"" : " \"") + k + "\"";
    ASSERT_EQ(run("(xltopen \"h\")"), "0");
    EXPECT_EQ(walk(), want);
    for (size_t i = 1; i < acked.size(); i++)
      EXPECT_EQ(run(("(xltget 0 \"" + acked[i] + "\")").c_str()), "\"data of " + acked[i] + "\"");
    EXPECT_NE(run("(xltput 0 \"new\" \"after the limit\")"), "unk") << reports();
    EXPECT_EQ(run("(xltget 0 \"new\")"), "\"after the limit\"");
    run("(xltclose 0)");
  }
}

}  // namespace
