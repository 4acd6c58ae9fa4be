// The line editor's history file: entries escaped one a line, merged with
// what other sessions wrote, written through a fresh temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/history.h"
#include "scratch.h"

namespace {

using std::string;
using Entries = std::vector<string>;

class History : public ::testing::Test {
 protected:
  string dir, path;

  void SetUp() override {
    dir = tavtest::tempdir("histtest");
    ASSERT_FALSE(dir.empty());
    path = dir + "/.tav_history";
    hisreset();
  }
  void TearDown() override {
    hisreset();
    std::filesystem::remove_all(dir);
  }

  static string slurp(const string &name) {
    FILE *fp = fopen(name.c_str(), "rb");
    if (!fp) return "<none>";
    string all;
    for (int c; (c = getc(fp)) != EOF;) all += static_cast<char>(c);
    fclose(fp);
    return all;
  }
  static void spill(const string &name, const string &text) {
    FILE *fp = fopen(name.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
  }
  Entries loaded() {
    static Entries got;
    got.clear();
    hisload(path.c_str(), [](const char *e, size_t n) { got.emplace_back(e, n); });
    return got;
  }
  void add(const string &e) { hisadd(e.data(), e.size()); }
  void grow(const string &e) { hisgrow(e.data(), e.size()); }
  // names in the directory other than the history file itself
  Entries others() {
    Entries names;
    for (const auto &f : std::filesystem::directory_iterator(dir))
      if (f.path().filename() != ".tav_history") names.push_back(f.path().filename());
    return names;
  }
};

TEST_F(History, EntriesComeBackAsTheyWere) {
  const Entries entries = {
      "(plain one)",
      "(defun f (x)\n  (* x 2))",  // a multi-line expression
      "\"a\\nb\" \\\\ \\",         // backslashes, and one that looks like an escape
      "'\xe5\x85\xa8\xe3\x80\x80x",
      "\xff\xfe raw bytes",
  };
  for (const string &e : entries) add(e);
  ASSERT_EQ(hissave(path.c_str()), 0);
  EXPECT_EQ(loaded(), entries);
  EXPECT_EQ(slurp(path).find("(defun f (x)\\n  (* x 2))\n"), string("(plain one)\n").size())
      << "a multi-line entry is one line of the file: " << slurp(path);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(others().empty()) << "a temporary file was left behind";
}

TEST_F(History, FilesOfEarlierRunsStillLoad) {
  // one entry a line, a last line without its newline, empty lines between
  spill(path, "(old one)\n\n'x\n(last");
  EXPECT_EQ(loaded(), (Entries{"(old one)", "'x", "(last"}));
  string huge(70000, 'a');
  spill(path, "(before)\n" + huge + "\n(after)\n");
  EXPECT_EQ(loaded(), (Entries{"(before)", "(after)"})) << "a line too long for an entry is passed over";
}

TEST_F(History, WhatAnotherSessionWroteMeanwhileIsKept) {
  add("(mine 1)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  spill(path, slurp(path) + "(theirs 1)\n");  // the other session saved in between
  add("(mine 2)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  EXPECT_EQ(loaded(), (Entries{"(mine 1)", "(theirs 1)", "(mine 2)"}));
  ASSERT_EQ(hissave(path.c_str()), 0);  // nothing new: the file stays as it is
  EXPECT_EQ(loaded(), (Entries{"(mine 1)", "(theirs 1)", "(mine 2)"}));
}

TEST_F(History, AGrownEntryTakesThePlaceOfItsFirstLine) {
  add("(a)");
  add("(list 1");
  ASSERT_EQ(hissave(path.c_str()), 0);
  spill(path, slurp(path) + "(theirs)\n");
  grow("(list 1\n2");
  ASSERT_EQ(hissave(path.c_str()), 0);
  grow("(list 1\n2\n3)");
  add("(b)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  EXPECT_EQ(loaded(), (Entries{"(a)", "(theirs)", "(list 1\n2\n3)", "(b)"}));
}

TEST_F(History, EntriesWaitWhileTheFileCannotBeWritten) {
  string sub = dir + "/later";
  string later = sub + "/.tav_history";
  add("(one");
  EXPECT_EQ(hissave(later.c_str()), -1) << "no such directory yet";
  grow("(one\ntwo)");
  add("(three)");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(hissave(later.c_str()), 0);
  path = later;
  EXPECT_EQ(loaded(), (Entries{"(one\ntwo)", "(three)"}));
}

TEST_F(History, TheOldestGoBeyondTheLimit) {
  string text;
  for (int i = 0; i < HISKEEP; ++i) text.append("(old ").append(std::to_string(i)).append(")\n");
  spill(path, text);
  add("(new 1)");
  add("(new 2)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  Entries got = loaded();
  ASSERT_EQ(got.size(), static_cast<size_t>(HISKEEP));
  EXPECT_EQ(got.front(), "(old 2)");
  EXPECT_EQ(got[got.size() - 2], "(new 1)");
  EXPECT_EQ(got.back(), "(new 2)");
}

TEST_F(History, APlantedLinkIsNeverFollowed) {
  // links where the temporary copy used to be made: the history's name with
  // this process's number, and with that of a process before it
  string victim = dir + "/victim";
  spill(victim, "precious\n");
  for (long pid : {static_cast<long>(getpid()), static_cast<long>(getpid()) - 1}) {
    string link = path;
    link.append(".").append(std::to_string(pid));
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  }
  add("(typed)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  EXPECT_EQ(slurp(victim), "precious\n");
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the history must be a file of its own";
  EXPECT_EQ(slurp(path), "(typed)\n");
  EXPECT_EQ(others().size(), 3u) << "the victim and the two links, nothing more";
}

TEST_F(History, AFileThatCannotBeReadIsNotReplaced) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // not a file at all
  add("(typed)");
  EXPECT_EQ(hissave(path.c_str()), -1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(others().empty()) << "a temporary file was left behind";
}

TEST_F(History, ADirectoryHeldByAnotherProgramDelaysTheSaveOnlyBriefly) {
  int held = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  add("(typed)");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hissave(path.c_str()), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(held);
  EXPECT_EQ(loaded(), Entries{"(typed)"});
  EXPECT_GE(seconds, 0.5) << "the lock was not waited for";
  EXPECT_LT(seconds, 5.0);
}

// A history kept elsewhere through a symbolic link, as dotfiles often are:
// the save goes to the file the link leads to, and the link stays a link.
TEST_F(History, ALinkedHistoryIsSavedWhereTheLinkLeads) {
  ASSERT_EQ(mkdir((dir + "/kept").c_str(), 0700), 0);
  string target = dir + "/kept/history";
  spill(target, "(old)\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("kept/history", path.c_str()), 0);  // relative, as ln -s makes it
  add("(typed)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(slurp(target), "(old)\n(typed)\n");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file's mode was not kept";
  EXPECT_EQ(others(), Entries{"kept"});
  Entries beside;
  for (const auto &f : std::filesystem::directory_iterator(dir + "/kept"))
    beside.push_back(f.path().filename());
  EXPECT_EQ(beside, Entries{"history"}) << "a temporary file was left beside the target";

  // a link to a file not made yet makes it there
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink((dir + "/kept/later").c_str(), path.c_str()), 0);
  add("(more)");
  ASSERT_EQ(hissave(path.c_str()), 0);
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(slurp(dir + "/kept/later"), "(more)\n");
}

// What keeps a history from being saved: the old file stays exactly as it
// was, and the session's end says so once, however many saves failed.
TEST_F(History, AHistoryThatCannotBeSavedIsSaidOnceAtTheEnd) {
  struct Case {
    const char *name;
    void (*make)(const string &path);
    const char *reason;
  };
  const Case cases[] = {
      {"a file without write permission",
       [](const string &p) {
         spill(p, "(old)\n");
         ASSERT_EQ(chmod(p.c_str(), 0444), 0);
       },
       "Permission denied"},
      {"a directory in its place",
       [](const string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "Is a directory"},
      {"a link to a device",
       [](const string &p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
       "not a regular file"},
  };
  // standard error goes to a file of the test's own while the session ends
  FILE *err = tmpfile();
  ASSERT_NE(err, nullptr);
  auto ending = [err]() -> string {
    fflush(stderr);
    int was = dup(2);
    if (ftruncate(fileno(err), 0) != 0 || was < 0) return "<standard error not caught>";
    rewind(err);
    dup2(fileno(err), 2);
    hisend();
    hisend();  // a second end has nothing more to say
    fflush(stderr);
    dup2(was, 2);
    close(was);
    string said;
    rewind(err);
    for (int ch; (ch = getc(err)) != EOF;) said += static_cast<char>(ch);
    return said;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.make(path);
    struct stat before, after;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    string old = slurp(path);
    add("(typed 1)");
    EXPECT_EQ(hissave(path.c_str()), -1);
    add("(typed 2)");
    EXPECT_EQ(hissave(path.c_str()), -1);
    string said = ending();
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the old file was replaced";
    EXPECT_EQ(slurp(path), old);
    EXPECT_TRUE(others().empty()) << "a temporary file was left behind";
    EXPECT_EQ(said, "tav: can't save the history in " + path + ": " + c.reason + "\n");
  }
  // a save that worked in the end leaves nothing to say
  std::filesystem::remove_all(path);
  add("(typed)");
  EXPECT_EQ(hissave(path.c_str()), 0);
  EXPECT_EQ(ending(), "");
  fclose(err);
}

string said(int session, int line) {
  char e[64];
  snprintf(e, sizeof e, "(session %d line %d)", session, line);
  return e;
}

// Two processes saving at the same moment, over and over, like two sessions
// whose users type at once: every line of both is kept.
TEST_F(History, SessionsSavingAtOnceLoseNothing) {
  constexpr int LINES = 150;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      hisreset();
      int bad = 0;
      for (int i = 0; i < LINES; ++i) {
        string e = said(k, i);
        hisadd(e.data(), e.size());
        if (hissave(path.c_str()) != 0) ++bad;
      }
      _exit(bad == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  Entries got = loaded();
  EXPECT_EQ(got.size(), 2u * LINES);
  for (int k = 0; k < 2; ++k) {
    int next = 0;  // each session's lines in the order it typed them
    for (const string &e : got)
      if (e == said(k, next)) ++next;
    EXPECT_EQ(next, LINES) << "session " << k;
  }
  EXPECT_TRUE(others().empty()) << "a temporary file was left behind";
}

}  // namespace
