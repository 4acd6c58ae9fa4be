// fault_fulldisk_test.cpp - file writes that meet the end of the room: the
// real program under a small file-size limit (the kernel refuses the bytes
// past it; the program ignores SIGXFSZ itself, the signal reaching it at
// its default). The failing write is reported, what was
// written before it is in the file byte for byte, the program keeps answering.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

const std::string PROMPT = "\n\x1b[7mTAV\x1b[0m ";

struct Outcome {
  std::string out, err;
  int exitcode = -1;
};

// reads both pipes to their end, or until the deadline kills the child
Outcome collect(pid_t pid, int outfd, int errfd) {
  Outcome o;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct pollfd p[2] = {{outfd, POLLIN, 0}, {errfd, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(p, 2, (int)left.count()) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(p[i].fd);
        p[i].fd = -1;
        open--;
        continue;
      }
      (i == 0 ? o.out : o.err).append(buf, (size_t)n);
    }
  }
  for (auto &q : p)
    if (q.fd >= 0) close(q.fd);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.exitcode = WEXITSTATUS(status);
  return o;
}

// the program in dir on the input lines, files limited to `limit` bytes
Outcome runlimited(const std::string &dir, const std::string &input, rlim_t limit) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return {};
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    struct rlimit rl = {limit, limit};
    signal(SIGXFSZ, SIG_DFL);  // the program must not die of it
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    setenv("TAV_CONSOLE", "utf-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("HOME", dir.c_str(), 1);
    execl(TAV_PROGRAM, "tav", (char *)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // the input is small: it fits the pipe before the program reads it
  ssize_t put = write(in[1], input.data(), input.size());
  close(in[1]);
  Outcome o = collect(pid, out[0], err[0]);
  if (put != (ssize_t)input.size()) o.exitcode = -1;
  return o;
}

// what followed each prompt: one answer per input line, then the empty
// text after the prompt shown at the end of input
std::vector<std::string> answers(const std::string &out) {
  std::vector<std::string> all;
  size_t from = 0;
  for (;;) {
    size_t at = out.find(PROMPT, from);
    all.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return all;
    from = at + PROMPT.size();
  }
}

std::string readall(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Case {
  const char *name;
  rlim_t limit;           // bytes any file may grow to
  const char *existing;   // what out.bin holds before the run, or null
  std::vector<std::pair<std::string, std::string>> lines;  // input, answer
  std::vector<const char *> failed;  // the routines that report, in order
  std::string file;       // what out.bin holds after the run
};

const std::vector<Case> CASES = {
    {"fputc stops at the limit, byte by byte",
     10,
     nullptr,
     {{"(setq h (open \"out.bin\" \"w\"))", "5"},
      {"(setq r nil)", "nil"},
      {"(do ((i 0 (+ i 1))) ((= i 13) (reverse r)) (setq r (cons (fputc (+ 65 i) h) r)))",
       "(65 66 67 68 69 70 71 72 73 74 unk unk unk)"},
      {"(close h)", "5"}},
     {"lspfputc", "lspfputc", "lspfputc"},
     "ABCDEFGHIJ"},
    {"fputs writes up to the limit and reports the text cut there",
     25,
     nullptr,
     {{"(setq h (open \"out.bin\" \"w\"))", "5"},
      {"(fputs \"0123456789\" h)", "\"0123456789\""},
      {"(fputs \"0123456789\" h)", "\"0123456789\""},
      {"(fputs \"0123456789\" h)", "unk"},
      {"(fputs \"x\" h)", "unk"},
      {"(close h)", "5"}},
     {"lspfputs", "lspfputs"},
     "0123456789012345678901234"},
    {"a text that ends exactly at the limit is written whole",
     10,
     nullptr,
     {{"(setq h (open \"out.bin\" \"w\"))", "5"},
      {"(fputs \"0123456789\" h)", "\"0123456789\""},
      {"(fputc 10 h)", "unk"},
      {"(close h)", "5"}},
     {"lspfputc"},
     "0123456789"},
    {"an append keeps the bytes already in the file",
     12,
     "old-data",
     {{"(setq h (open \"out.bin\" \"a\"))", "5"},
      {"(fputs \"NEWTEXT\" h)", "unk"},
      {"(fputc 33 h)", "unk"},
      {"(close h)", "5"}},
     {"lspfputs", "lspfputc"},
     "old-dataNEWT"},
    {"a file read back after a refused write holds what was written",
     6,
     nullptr,
     {{"(setq h (open \"out.bin\" \"w+\"))", "5"},
      {"(fputs \"abcdef\" h)", "\"abcdef\""},
      {"(fputc 65 h)", "unk"},
      {"(fseek h 0)", "t"},
      {"(fgets h)", "\"abcdef\""},
      {"(fgetc h)", "-1"},
      {"(close h)", "5"}},
     {"lspfputc"},
     "abcdef"},
    {"close reports the bytes a print to the file could not write",
     4,
     nullptr,
     {{"(setq h (open \"out.bin\" \"w\"))", "5"},
      {"(print \"abcdefgh\" h)", "\"abcdefgh\""},
      {"(close h)", "unk"},
      {"(close h)", "5"}},
     {"lspclose"},
     "abcd"},
};

TEST(FaultFullDisk, WritesPastTheFileSizeLimit) {
  for (const Case &c : CASES) {
    SCOPED_TRACE(c.name);
    std::string dir = tavtest::tempdir("tav-fulldisk-");
    ASSERT_FALSE(dir.empty());
    if (c.existing) std::ofstream(dir + "/out.bin", std::ios::binary) << c.existing;
    // English reports; a last form shows the program still answers
    std::string input = "(chesta 'Errmid 1)\n";
    std::vector<std::string> want = {"", "English"};
    for (const auto &[line, answer] : c.lines) {
      input += line + "\n";
      want.push_back(answer);
    }
    input += "(+ 1 2)\n";
    want.push_back("3");
    want.push_back("");
    std::string reports;
    for (const char *r : c.failed) reports += "\n<<" + std::string(r) + "() file can't write>>\n";

    Outcome o = runlimited(dir, input, c.limit);
    EXPECT_EQ(o.exitcode, 0);
    EXPECT_EQ(answers(o.out), want);
    EXPECT_EQ(o.err, reports);
    EXPECT_EQ(readall(dir + "/out.bin"), c.file);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
