// The names the line editor's TAB completes: defined names of the hash
// table, found by their first bytes, in byte order.
#include <string>
#include <vector>

#include "lisp.h"
#include "host/complete.h"

namespace {

using Names = std::vector<std::string>;

class Completion : public tavlisp::LispTest {
 protected:
  // the names beginning with prefix, and how many there were in all
  Names found(const std::string &prefix, int max = 64, int *total = nullptr) {
    int32_t names[64];
    int n = cplnames(prefix.data(), prefix.size(), names, max);
    if (total) *total = n;
    Names got;
    for (int i = 0; i < n && i < max; ++i)
      got.emplace_back(reinterpret_cast<const char *>(nstptr(names[i])), static_cast<size_t>(nstlen(names[i])));
    return got;
  }
};

TEST_F(Completion, BuiltinsByTheirFirstBytesInOrder) {
  EXPECT_EQ(found("str"), (Names{"strcat", "strfrc", "strfre", "string/=", "string<", "string<=", "string=",
                                 "string>", "string>=", "stringp", "strlen", "strmid", "strstr", "strtoc",
                                 "strtoe"}));
  EXPECT_EQ(found("defu"), Names{"defun"});
  EXPECT_EQ(found("1"), (Names{"1+", "1-"}));
  EXPECT_EQ(found("zzz"), Names{});
  EXPECT_EQ(found("Car"), Names{}) << "names are matched as they are spelled";
}

TEST_F(Completion, DefinedNamesJoinAndCutOnesLeave) {
  int32_t pairs = celfrees(), nums = nstfrees();
  EXPECT_EQ(found("my"), Names{});
  EXPECT_EQ(nstfrees(), nums) << "looking for names makes nothing";
  EXPECT_EQ(celfrees(), pairs);
  run("(setq myvar 1) (defun myfun (x) x) (put 'myprop 'k 2) 'mysymbol");
  EXPECT_EQ(found("my"), (Names{"myfun", "myprop", "myvar"})) << "a symbol only read is not defined";
  run("(cutdef 'myfun)");
  EXPECT_EQ(found("myf"), Names{});
  run("(setq \x82\xa0\x82\xa2 1)");  // a name in Shift-JIS
  EXPECT_EQ(found("\x82\xa0"), Names{"\x82\xa0\x82\xa2"});
}

TEST_F(Completion, TheCountGoesOnPastTheTable) {
  int total = 0;
  Names got = found("str", 3, &total);
  EXPECT_EQ(total, 15);
  ASSERT_EQ(got.size(), 3u);
  for (const std::string &name : got) EXPECT_EQ(name.compare(0, 3, "str"), 0) << name;
}

}  // namespace
