// child.cpp - programs run on the terminal: the console hands the terminal
// over, the child runs and is waited for, the console takes it back.
#include "host/child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/console.h"

extern char **environ;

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
  struct sigaction ign, oldint, oldquit;
  memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &oldint);
  sigaction(SIGQUIT, &ign, &oldquit);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGINT);
  sigaddset(&def, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int code = -1;
  if (posix_spawn(&pid, path, nullptr, &attr, argv, environ) == 0) {
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (w == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawnattr_destroy(&attr);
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
