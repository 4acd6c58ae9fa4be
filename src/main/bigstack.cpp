// bigstack.cpp - the thread with the large stack the interpreter runs on, the
// signals it alone takes, and the bounds of nesting when it can't be had.
#include "main/bigstack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "core/report.h"
#include "lisp/eval.h"
#include "lisp/reader.h"

namespace {

struct RunArgs {
  int (*body)(const Cmdline &);
  const Cmdline *cmdline;
  int code;
};

void interruptsignals(sigset_t *set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGHUP);
  sigaddset(set, SIGQUIT);
}

void *bigthread(void *p) {
  sigset_t set;
  interruptsignals(&set);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  RunArgs *r = (RunArgs *)p;
  r->code = r->body(*r->cmdline);
  return nullptr;
}

// Stack bytes one level of each nesting may take at most (measured with a
// margin); on a small stack the bounds shrink to fit it.
enum : size_t { EVALLEVELBYTES = 2048, DECLEVELBYTES = 512, STACKRESERVE = 256 * 1024 };

void smallstack() {
  struct rlimit rl;
  size_t bytes = 8ul * 1024 * 1024;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) bytes = rl.rlim_cur;
  bytes = bytes > 2 * STACKRESERVE ? bytes - STACKRESERVE : bytes / 2;
  // the reader and eval never nest into each other: each may have it all
  size_t e = bytes / EVALLEVELBYTES, d = bytes / DECLEVELBYTES;
  if (e < (size_t)Evalmaxdepth) Evalmaxdepth = (int32_t)e;
  if (d < (size_t)Decmaxdepth) Decmaxdepth = (int32_t)d;
  fprintf(Errstream,
          "tav: no room for the large stack; evaluation nests at most %d deep, reading %d\n",
          (int)Evalmaxdepth, (int)Decmaxdepth);
  fflush(Errstream);
}

}  // namespace

int bigstackrun(int (*body)(const Cmdline &), const Cmdline &c) {
  enum : size_t { STACKBYTES = 1024ul * 1024 * 1024 };
  RunArgs r{body, &c, 0};
  // the interrupt and the ending signals go to the interpreter's thread
  // alone, which is woken from its wait by them
  sigset_t set, old;
  interruptsignals(&set);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, STACKBYTES);
  pthread_t t;
  if (pthread_create(&t, &attr, bigthread, &r) != 0) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    smallstack();
    r.code = body(c);  // no big stack to be had: run here
  } else {
    pthread_join(t, nullptr);
  }
  pthread_attr_destroy(&attr);
  return r.code;
}
