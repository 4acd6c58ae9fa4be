// datadir_test.cpp - where the manual and the library are looked for: the
// name as given, the data directory beside the program, the one configured,
// and the source tree for a program of the build tree (this test is one).
#include "host/datadir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

std::vector<std::string> places(const char *name, const char *srcdir) {
  char out[DATPLACES][DATPATH];
  int k = datplaces(name, srcdir, out, DATPLACES);
  return std::vector<std::string>(out, out + k);
}

std::string sourcetree() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/"));
}

// the directory above the one that holds this program, share/tav
std::string besideprogram() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir = std::filesystem::path(exe).parent_path().parent_path().string();
  return dir + "/share/tav";
}

std::string firstline(FILE *f) {
  char line[256] = "";
  if (!f) return "<not opened>";
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  fclose(f);
  return line;
}

TEST(DataDir, ANameWithADirectoryIsTriedAsGivenOnly) {
  EXPECT_EQ(places("./stdlib.TAV", "lib"), std::vector<std::string>{"./stdlib.TAV"});
  EXPECT_EQ(places("/no/such/TAV.DOC", "doc"), std::vector<std::string>{"/no/such/TAV.DOC"});
}

TEST(DataDir, ABareNameGoesFromHereToTheInstalledCopiesToTheSourceTree) {
  std::vector<std::string> p = places("stdlib.TAV", "lib");
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p.front(), "stdlib.TAV");
  EXPECT_EQ(p[1], besideprogram() + "/stdlib.TAV");
  EXPECT_EQ(p.back(), sourcetree() + "/lib/stdlib.TAV");
  EXPECT_EQ(places("TAV.DOC", "doc").back(), sourcetree() + "/doc/TAV.DOC");
}

TEST(DataDir, TheCurrentDirectoryComesFirst) {
  std::string dir = tavtest::tempdir("tavdata");
  ASSERT_FALSE(dir.empty());
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // none here: the source tree's library, whose first line names it
  EXPECT_EQ(firstline(datopen("stdlib.TAV", "lib")).rfind("; stdlib.tav", 0), 0u);
  FILE *mine = fopen("STDLIB.TAV", "w");
  ASSERT_NE(mine, nullptr);
  fputs("(setq mine t)\n", mine);
  fclose(mine);
  EXPECT_EQ(firstline(datopen("stdlib.TAV", "lib")), "(setq mine t)\n");
  EXPECT_EQ(datopen("nosuch.TAV", "lib"), nullptr);
  EXPECT_EQ(datopen("./nosuch/stdlib.TAV", "lib"), nullptr);
  EXPECT_EQ(chdir(here), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
