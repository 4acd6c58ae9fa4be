// xlt_lock_test.cpp - the locks of an open pair when flock fails: only a
// lock another process holds refuses the pair; a file system without locks
// opens it unprotected and says so once, with the system's reason.
#include <dlfcn.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "xlt_fixture.h"

// Every flock of the program passes through here. While Flockerrno is not 0
// each call fails with it, as on a file system without locks (ENOLCK,
// EOPNOTSUPP) or a file another process has locked (EWOULDBLOCK).
namespace {
int Flockerrno = 0;
int Flockcalls = 0;
}  // namespace

extern "C" int flock(int fd, int op) {
  if (Flockerrno != 0) {
    ++Flockcalls;
    errno = Flockerrno;
    return -1;
  }
  using Real = int (*)(int, int);
  static Real real = (Real)dlsym(RTLD_NEXT, "flock");
  return real(fd, op);
}

namespace {

using tavxlt::XltTest;

class XltLock : public XltTest {
 protected:
  void TearDown() override {
    Flockerrno = 0;
    XltTest::TearDown();
  }

  size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(XltLock, NoLocksOnTheFileSystemOpensThePairUnprotected) {
  for (int e : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    SCOPED_TRACE(strerror(e));
    Flockerrno = e;
    Flockcalls = 0;
    EXPECT_EQ(run("(setq x (xltopen \"tree\"))"), "0");
    ASSERT_GT(Flockcalls, 0) << "the pair was opened without trying to lock it";
    std::string said = reports();
    EXPECT_EQ(count(said, "not protected against other processes"), 1u) << said;
    EXPECT_NE(said.find(strerror(e)), std::string::npos) << said;
    EXPECT_NE(said.find("tree.XLP"), std::string::npos) << said;
    EXPECT_EQ(said.find("in use by another process"), std::string::npos) << said;
    EXPECT_EQ(said.find("<<"), std::string::npos) << "reported as an error: " << said;
    // the pair works as any other, and closing it says nothing more
    EXPECT_EQ(run("(xltput x \"k\" \"v\")"), "1");
    EXPECT_EQ(run("(xltget x \"k\")"), "\"v\"");
    EXPECT_EQ(run("(xltclose x)"), "0");
    EXPECT_EQ(reports(), "");
  }
}

TEST_F(XltLock, ALockAnotherProcessHoldsRefusesThePair) {
  Flockerrno = EWOULDBLOCK;
  EXPECT_EQ(run("(xltopen \"tree\")"), "unk");
  std::string said = reports();
  EXPECT_NE(said.find("<<xltopn() XLT files in use by another process>>"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("not protected"), std::string::npos) << said;
  // once the other process lets go, the same pair opens
  Flockerrno = 0;
  EXPECT_EQ(run("(xltopen \"tree\")"), "0");
  EXPECT_EQ(reports(), "");
}

}  // namespace
