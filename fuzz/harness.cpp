// harness.cpp - the shared parts of the fuzz targets.
#include "harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Holds process-wide state that outlasts a single fuzz input: shared streams, two directory
// descriptors and one worker thread, each made on first use. A target enters the scratch directory
// before its run and goes home after it. A big-stack job is passed to the worker through W, and
// the caller blocks until it is done.
FILE *fuzznull() {
  static FILE *f = fopen("/dev/null", "r+");
  return f;
}

FILE *fuzznullnew() { return fopen("/dev/null", "r+"); }

FILE *fuzzreports() {
  static FILE *f = getenv("TAV_FUZZ_SHOW") ? stderr : fuzznull();
  return f;
}

namespace {

int Home = -1, Scratch = -1;  // directory descriptors
char Scratchpath[4096];
pid_t Owner = -1;   // the process that made the scratch directory
int Watchfd = -1;   // the write end of the watcher's pipe

int removeone(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

// At exit the scratch directory goes with everything a run left in it, and
// the watcher is told so.
void scratchgone() {
  if (Owner != getpid() || !Scratchpath[0]) return;
  if (Home >= 0) (void)!fchdir(Home);
  nftw(Scratchpath, removeone, 16, FTW_DEPTH | FTW_PHYS);
  Scratchpath[0] = 0;
  if (Watchfd >= 0) (void)!write(Watchfd, "", 1);
}

// A fuzzer that ends without its exit handlers (a crash, a timeout, a
// signal: libFuzzer leaves by _Exit) still has its scratch directory
// removed: by a process of its own, which waits for the end of a pipe the
// fuzzer holds and then runs rm. A byte in the pipe says the directory is
// gone already. The watcher leaves the fuzzer's session, so the keys and a
// group's signals that end the fuzzer do not end it first. Between fork and
// exec only async-signal-safe calls: the fuzzer has threads.
void watch() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return;
  pid_t w = fork();
  if (w == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; fd++)
      if (fd != p[0]) close(fd);
    char b;
    ssize_t r;
    while ((r = read(p[0], &b, 1)) < 0 && errno == EINTR) {
    }
    if (r == 0) {
      char rm[] = "rm", rf[] = "-rf", dd[] = "--";
      char *argv[] = {rm, rf, dd, Scratchpath, nullptr};
      char *envp[] = {nullptr};
      execve("/bin/rm", argv, envp);
    }
    _exit(0);
  }
  close(p[0]);
  if (w < 0) {
    close(p[1]);
    return;
  }
  Watchfd = p[1];
}

}  // namespace

void fuzzscratch() {
  if (Scratch < 0) {
    const char *tmp = getenv("TMPDIR");
    snprintf(Scratchpath, sizeof Scratchpath, "%s/tavfuzz.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    Home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Home < 0 || !mkdtemp(Scratchpath) ||
        (Scratch = open(Scratchpath, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
      fprintf(stderr, "fuzz: no scratch directory\n");
      abort();
    }
    Owner = getpid();
    watch();
    atexit(scratchgone);
  }
  if (fchdir(Scratch) != 0) abort();
}

void fuzzhome() {
  if (Home >= 0 && fchdir(Home) != 0) abort();
}

namespace {

// one worker, started on first use, runs the jobs one at a time
struct Worker {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  // Signals both a new job and a finished one, so each side rechecks pending in a loop.
  pthread_cond_t ready = PTHREAD_COND_INITIALIZER;
  void (*fn)(void *) = nullptr;
  void *arg = nullptr;
  bool pending = false;
};
Worker W;

void *workerloop(void *) {
  pthread_mutex_lock(&W.lock);
  for (;;) {
    while (!W.pending) pthread_cond_wait(&W.ready, &W.lock);
    pthread_mutex_unlock(&W.lock);
    // Runs unlocked with pending still true; an exception leaving fn would end the process.
    W.fn(W.arg);
    pthread_mutex_lock(&W.lock);
    // Cleared only after fn returns, so arg may point into the waiting caller's stack.
    W.pending = false;
    pthread_cond_broadcast(&W.ready);
  }
  return nullptr;
}

}  // namespace

void fuzzbigstack(void (*fn)(void *), void *arg) {
  static bool started = false;
  if (!started) {
    started = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024ul * 1024 * 1024);
    pthread_t t;
    if (pthread_create(&t, &attr, workerloop, nullptr) != 0) {
      fprintf(stderr, "fuzz: no worker thread\n");
      abort();
    }
    pthread_attr_destroy(&attr);
  }
  pthread_mutex_lock(&W.lock);
  W.fn = fn;
  W.arg = arg;
  W.pending = true;
  pthread_cond_broadcast(&W.ready);
  while (W.pending) pthread_cond_wait(&W.ready, &W.lock);
  pthread_mutex_unlock(&W.lock);
}
