// child.cpp - programs run on the terminal: the console hands the terminal
// over, the child runs and is waited for, the console takes it back.
#include "host/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/interrupt.h"
#include "host/console.h"

extern char **environ;

namespace {

// The child runs in a process group of its own, so that an ending signal
// tav passes on reaches the child and whatever it started, and nothing else
// of tav's group (the shell's other commands of a pipeline, a script that
// started tav). When tav's group holds the foreground of its controlling
// terminal, the child's group holds it instead while it runs, so that the
// keys reach it as they did when it shared tav's group (Ctrl-C ends the
// child, not tav) and it may read the terminal and set its modes.

// The controlling terminal, -1 when tav has none.
int ctty() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

// True when tav's group holds the terminal's foreground now, so that it is
// tav's to give (not when tav runs in the background).
bool holds(int tty) { return tty >= 0 && tcgetpgrp(tty) == getpgrp(); }

// The foreground of the terminal given to a group. A process outside the
// foreground that sets it gets SIGTTOU, which would stop tav: held off.
void foreground(int tty, pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty, group);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The child stopped: a Ctrl-Z at the terminal it held, or a read of the
// terminal while it was not in the foreground. Tav's group stops as it
// would have when the child was one of it, so the shell that started tav
// sees its job stop; when the job goes on, so does the child. A group the
// kernel will not stop (no shell above it does job control) goes on at once.
void childstopped(pid_t child, int sig, int tty, bool *handed) {
  if (*handed) foreground(tty, getpgrp());
  *handed = false;
  bool ours = holds(tty);
  bool ttyio = sig == SIGTTIN || sig == SIGTTOU;
  // a child that met the terminal while it was not the child's, and tav's
  // group holds it now, needs only to be given it
  if (!(ttyio && ours)) {
    int stop = ttyio ? sig : SIGTSTP;
    kill(0, stop);
    pthread_kill(pthread_self(), stop);  // this thread stops before it goes on
  }
  if (holds(tty)) {
    foreground(tty, child);
    *handed = true;
  }
  kill(-child, SIGCONT);
}

// Waits for the child's end: its exit code, 128 and the signal when a
// signal ended it, -1 when it is not tav's to wait for. An ending signal
// tav gets meanwhile goes on to the child's group (SIGCONT after it, should
// the group be stopped); tav's shutdown follows once the child has ended.
// A descriptor on the child wakes the wait at its end; the short polls see
// the signal even when it woke another thread.
int childwait(pid_t child, int tty, bool *handed) {
#ifdef SYS_pidfd_open
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
  int pidfd = -1;
#endif
  int flags = (pidfd >= 0 ? WNOHANG : 0) | (tty >= 0 ? WUNTRACED : 0);
  bool passed = false;
  int code = -1;
  for (;;) {
    if (Intend > 0 && !passed) {
      kill(-child, Intend);
      kill(-child, SIGCONT);
      passed = true;
    }
    int status = 0;
    pid_t w = waitpid(child, &status, flags);
    if (w == child && WIFSTOPPED(status)) {
      childstopped(child, WSTOPSIG(status), tty, handed);
      continue;
    }
    if (w == child) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (w == 0) {
      pollfd pf = {pidfd, POLLIN, 0};
      poll(&pf, 1, 50);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return code;
}

// Starts the child in a group of its own, given the terminal's foreground
// when give is set (by the child itself before it runs the program, so that
// it never meets the terminal from the background).
bool childspawn(pid_t *pid, const char *path, char *const argv[], int tty, bool give) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGINT);
  sigaddset(&def, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t acts;
  posix_spawn_file_actions_init(&acts);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
  if (give) posix_spawn_file_actions_addtcsetpgrp_np(&acts, tty);
  bool given = give;
#else
  bool given = false;  // given here: a child that meets the terminal first stops, and goes on
#endif
  int r = posix_spawn(pid, path, &acts, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&acts);
  posix_spawnattr_destroy(&attr);
  if (r == 0 && give && !given) foreground(tty, *pid);
  return r == 0;
}

}  // namespace

// While a child runs the interpreter ignores the keyboard's signals, which
// belong to the child, as the C library's system does; the child gets them
// back at their defaults.
int chdrun(const char *path, char *const argv[]) {
#ifdef TAV_INERT
  (void)path;  // the fuzzing build starts no program
  (void)argv;
  return 0;
#endif
  conhandover();
  // an ending signal already taken: tav is on its way out, nothing starts
  if (Intend) {
    conreclaim();
    return -1;
  }
  struct sigaction ign, oldint, oldquit;
  memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &oldint);
  sigaction(SIGQUIT, &ign, &oldquit);
  int tty = ctty();
  bool handed = holds(tty);
  pid_t pid;
  int code = -1;
  // a terminal that would not take the child's group (hung up meanwhile)
  // leaves the child in the background rather than not started
  bool started = childspawn(&pid, path, argv, tty, handed);
  if (!started && handed) {
    handed = false;
    started = childspawn(&pid, path, argv, tty, false);
  }
  if (started) code = childwait(pid, tty, &handed);
  if (handed) foreground(tty, getpgrp());
  if (tty >= 0) close(tty);
  sigaction(SIGINT, &oldint, nullptr);
  sigaction(SIGQUIT, &oldquit, nullptr);
  conreclaim();
  return code;
}

int chdcommand(const char *line) {
  char sh[] = "sh", dashc[] = "-c";
  char *argv[] = {sh, dashc, const_cast<char *>(line), nullptr};
  return chdrun("/bin/sh", argv);
}

void chdshell() {
  const char *shell = getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  char *argv[] = {const_cast<char *>(shell), nullptr};
  chdrun(shell, argv);
}
