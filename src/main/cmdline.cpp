// cmdline.cpp - the long options. They are known only as --name: a single
// dash keeps selecting the single-letter options, which stay as they were.
#include "main/cmdline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// the value of a long option: "--name=value" or the next argument
const char *optvalue(int argc, char **argv, int *i, const char *name) {
  const char *a = argv[*i] + 2 + strlen(name);
  if (*a == '=') return a + 1;
  if (*i + 1 >= argc) return nullptr;
  return argv[++*i];
}

// the long option an argument names ("--eval" or "--eval=..."), or nullptr
const char *longname(const char *a) {
  static const char *const names[] = {"help", "version", "script", "eval", "lang"};
  for (const char *n : names) {
    size_t k = strlen(n);
    if (strncmp(a + 2, n, k) == 0 && (a[2 + k] == 0 || a[2 + k] == '=')) return n;
  }
  return nullptr;
}

int refuse(Cmdline *c, const char *what, const char *arg) {
  snprintf(c->error, sizeof c->error, "tav: %s%s", what, arg);
  return 2;
}

int langnamed(const char *v) {
  if (strcasecmp(v, "ja") == 0) return 0;
  if (strcasecmp(v, "en") == 0) return 1;
  return -1;
}

void step(Cmdline *c, InterKind kind, const char *text) { c->steps[c->nsteps++] = {kind, text}; }

// a long option and its value; 0, or 2 for a usage error
int longoption(Cmdline *c, int argc, char **argv, int *i, bool *inscript) {
  const char *a = argv[*i];
  const char *name = longname(a);
  if (!name) return refuse(c, "unknown option ", a);
  bool hasvalue = strchr(a, '=') != nullptr;
  if (!strcmp(name, "help") || !strcmp(name, "version")) {
    if (hasvalue) return refuse(c, "no value is taken by ", a);
    (name[0] == 'h' ? c->help : c->version) = true;
    return 0;
  }
  if (!strcmp(name, "script")) {
    if (hasvalue) return refuse(c, "the files follow --script as arguments: ", a);
    c->script = true;
    *inscript = true;
    // no file at all: the program comes from standard input
    bool any = false;
    for (int k = *i + 1; k < argc && !any; k++) {
      const char *b = argv[k];
      if (b[0] == '-' && b[1] == '-') break;
      any = b[0] != '-' || !b[1];
    }
    if (!any) {
      c->implicit = true;
      step(c, STEPSTDIN, "-");
    }
    return 0;
  }
  const char *v = optvalue(argc, argv, i, name);
  if (!v) return refuse(c, "a value must follow --", name);
  if (!strcmp(name, "eval")) {
    c->script = true;
    step(c, STEPEVAL, v);
    return 0;
  }
  c->lang = langnamed(v);
  if (c->lang < 0) return refuse(c, "--lang takes ja or en, not ", v);
  return 0;
}

const char *localename() {
  static const char *const vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char *v : vars) {
    const char *s = getenv(v);
    if (s && *s) return s;
  }
  return "";
}

}  // namespace

int cmdparse(int argc, char **argv, Cmdline *c) {
  memset(c, 0, sizeof *c);
  c->lang = -1;
  // one block for the run: never more entries than arguments
  c->argv = static_cast<char **>(calloc(static_cast<size_t>(argc) + 1, sizeof *c->argv));
  c->steps = static_cast<InterStep *>(calloc(static_cast<size_t>(argc) + 1, sizeof *c->steps));
  if (!c->argv || !c->steps) return refuse(c, "no memory for the arguments", "");
  c->argv[c->argc++] = argv[0];
  bool inscript = false;
  for (int i = 1; i < argc; i++) {
    char *a = argv[i];
    if (a[0] == '-' && a[1] == '-') {
      int r = longoption(c, argc, argv, &i, &inscript);
      if (r) return r;
      continue;
    }
    if (inscript && !strcmp(a, "-")) {
      step(c, STEPSTDIN, "-");
      continue;
    }
    if (a[0] != '-') step(c, inscript ? STEPSCRIPT : STEPFILE, a);
    if (a[0] == '-' || !inscript) c->argv[c->argc++] = a;
  }
  c->argv[c->argc] = nullptr;
  // a person at the terminal would wait for a program never asked for
  if (c->implicit && !c->help && !c->version && isatty(0))
    return refuse(c, "--script needs a file, or - for standard input", "");
  return 0;
}

void cmdfree(Cmdline *c) {
  free(c->argv);
  free(c->steps);
  c->argv = nullptr;
  c->steps = nullptr;
}

int cmdlanguage(int given) {
  if (given >= 0) return given;
  const char *v = getenv("TAV_LANG");
  if (v && *v) {
    int l = langnamed(v);
    if (l < 0) fprintf(stderr, "tav: TAV_LANG=%s is not understood; use ja or en\n", v);
    return l;
  }
  return strncmp(localename(), "ja", 2) == 0 ? 0 : 1;
}
