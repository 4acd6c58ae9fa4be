// startup.cpp - tav_bench: how long tav takes to start and end at once.
// Runs the interpreter many times with "(bye)" as its whole input.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char **environ;

namespace {

constexpr int RUNS = 200;

const char INPUT[] = "(bye)\n";

double nowms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A pipe already holding the whole input and closed for writing, so tav
// reads "(bye)" and then end of file without waiting on us.
int inputpipe() {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  ssize_t n = write(fd[1], INPUT, sizeof INPUT - 1);
  close(fd[1]);
  if (n != ssize_t(sizeof INPUT - 1)) {
    close(fd[0]);
    return -1;
  }
  return fd[0];
}

// One run: the wall time in ms from spawning to reaping, or -1 when tav
// could not be started or did not exit with code 0.
double timeone(const char *tav) {
  int in = inputpipe();
  if (in < 0) {
    std::fprintf(stderr, "tav_bench: pipe: %s\n", std::strerror(errno));
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in, 0);
  posix_spawn_file_actions_addclose(&fa, in);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>(tav), nullptr};

  double start = nowms();
  pid_t pid = 0;
  int err = posix_spawn(&pid, tav, &fa, nullptr, argv, environ);
  int status = 0;
  bool reaped = err == 0 && waitpid(pid, &status, 0) == pid;
  double took = nowms() - start;

  posix_spawn_file_actions_destroy(&fa);
  close(in);
  if (err != 0) {
    std::fprintf(stderr, "tav_bench: cannot start %s: %s\n", tav, std::strerror(err));
    return -1;
  }
  if (!reaped || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (reaped && WIFSIGNALED(status))
      std::fprintf(stderr, "tav_bench: %s ended by signal %d\n", tav, WTERMSIG(status));
    else
      std::fprintf(stderr, "tav_bench: %s exited with code %d\n", tav,
                   reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
  }
  return took;
}

double median(double *ms, int n) {
  std::sort(ms, ms + n);
  return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tav_bench <path-to-tav>\n");
    return 2;
  }
  static double ms[RUNS];
  double sum = 0;
  for (int i = 0; i < RUNS; i++) {
    ms[i] = timeone(argv[1]);
    if (ms[i] < 0) {
      std::fprintf(stderr, "tav_bench: run %d of %d failed\n", i + 1, RUNS);
      return 1;
    }
    sum += ms[i];
  }
  double mean = sum / RUNS;
  double mid = median(ms, RUNS);  // sorts, so the minimum is first afterwards
  std::printf("startup: min %.2f ms  median %.2f ms  mean %.2f ms (%d runs)\n", ms[0], mid, mean,
              RUNS);
  return 0;
}
