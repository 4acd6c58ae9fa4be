// manual_find_test.cpp - a manual that is not found is said once for its
// name, with every place looked at.
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LispTest;

size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST_F(LispTest, AMissingManualIsSaidOnceForItsName) {
  EXPECT_EQ(run("(man 'car nil nil nil \"NO-SUCH-A.DOC\")"), "nil");
  EXPECT_EQ(run("(man)"), "nil");
  EXPECT_EQ(run("(man 'x t)"), "nil");
  std::string e = errors();
  EXPECT_EQ(count(e, "no manual found"), 1u) << e;
  EXPECT_NE(e.find("looked for NO-SUCH-A.DOC, "), std::string::npos) << e;
  EXPECT_NE(e.find("/share/tav/NO-SUCH-A.DOC"), std::string::npos) << e;
  // another name is said again; a name with a directory is looked for there alone
  EXPECT_EQ(run("(man 'car nil nil nil \"nowhere/NO-SUCH-B.DOC\")"), "nil");
  e = errors();
  EXPECT_EQ(count(e, "no manual found"), 2u) << e;
  EXPECT_NE(e.find("looked for nowhere/NO-SUCH-B.DOC>>"), std::string::npos) << e;
}

}  // namespace
