// harness.cpp - the shared parts of the fuzz targets.
#include "harness.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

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
}  // namespace

void fuzzscratch() {
  if (Scratch < 0) {
    const char *tmp = getenv("TMPDIR");
    char dir[4096];
    snprintf(dir, sizeof dir, "%s/tavfuzz.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    // Opened before the first fchdir, so Home refers to the starting directory.
    Home = open(".", O_RDONLY | O_DIRECTORY);
    if (Home < 0 || !mkdtemp(dir) || (Scratch = open(dir, O_RDONLY | O_DIRECTORY)) < 0) {
      fprintf(stderr, "fuzz: no scratch directory\n");
      abort();
    }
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
