// cmdline.cpp - the command line read in one pass: TAV_OPTIONS's letters, then
// the arguments' letters, long options (only as --name), files and texts.
#include "main/cmdline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// A number as "%d" reads it: blanks, a sign, digits; anything else leaves
// the value as it was. One beyond what the option can take is kept as too
// large: 16 bits for most, 32 for the sizes of the big areas.
void letternumber(const char *text, int32_t *value, bool wide) {
  int i = 0;
  while (isspace((unsigned char)text[i])) i++;
  bool neg = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') i++;
  if (!isdigit((unsigned char)text[i])) return;
  int64_t n = 0;
  for (; isdigit((unsigned char)text[i]) && n <= INT32_MAX; i++) n = n * 10 + (text[i] - '0');
  if (neg) n = -n;
  int64_t top = wide ? INT32_MAX : 32767, bottom = wide ? INT32_MIN : -32768;
  *value = (n > top || n < bottom) ? (wide ? INT32_MAX : 65536) : (int32_t)n;
}

// a text as "%s" reads it: one word, cut to 127 characters; none leaves
// the text as it was
void letterword(const char *text, char *out) {
  int i = 0, n = 0;
  while (isspace((unsigned char)text[i])) i++;
  if (!text[i]) return;
  while (text[i] && !isspace((unsigned char)text[i]) && n < 127) out[n++] = text[i++];
  out[n] = 0;
}

// one single-letter option, "-Xvalue" with the letter in either case;
// anything else is passed over
void letter(const char *a, Cmdline *c) {
  if (a[0] != '-' || !a[1]) return;
  const char *v = a + 2;
  switch (toupper((unsigned char)a[1])) {
    case 'C': letternumber(v, &c->cells, true); break;
    case 'E': letternumber(v, &c->ebytes, true); break;
    case 'H': letternumber(v, &c->hash, true); break;
    case 'M': letterword(v, c->manual); break;
    case 'N': letternumber(v, &c->nums, true); break;
    case 'P': letternumber(v, &c->pens, false); break;
    case 'Q': letternumber(v, &c->queues, false); break;
    case 'T': letterword(v, c->editor); break;
    case 'X': letternumber(v, &c->xlts, false); break;
    default: break;
  }
}

// TAV_OPTIONS holds options separated by blanks; other words, and a word
// too long to be one, are passed over
void envletters(Cmdline *c) {
  const char *e = getenv("TAV_OPTIONS");
  if (!e) return;
  // a word of any length is read as the same word on the command line is
  std::string word;
  while (*e) {
    while (*e && isspace((unsigned char)*e)) e++;
    size_t n = 0;
    while (e[n] && !isspace((unsigned char)e[n])) n++;
    if (n > 0) {
      word.assign(e, n);
      letter(word.c_str(), c);
    }
    e += n;
  }
}

// the value of a long option: "--name=value" or the next argument
const char *longvalue(int argc, char **argv, int *i, const char *name) {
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

void step(Cmdline *c, CmdKind kind, const char *text) { c->steps[c->nsteps++] = {kind, text}; }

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
  const char *v = longvalue(argc, argv, i, name);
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

// whether a regular file begins with #! (after a byte-order mark); a
// device or FIFO is never read here, where its bytes would be lost
bool hashbang(const char *name) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  char head[5] = {0};
  bool is = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, head, 5) >= 2;
  close(fd);
  const char *h = memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? head + 3 : head;
  return is && h[0] == '#' && h[1] == '!';
}

bool blank(char ch) { return ch == ' ' || ch == '\t'; }

// A #! line's options come as one argument ("-C9000 --script"): before a
// #! file it is cut at its blanks, as env -S would. The words are kept in
// c->split, the arguments in c->argv; false only when memory is short.
bool splitline(int *argc, char **argv, Cmdline *c) {
  int n = *argc;
  const char *first = n >= 3 ? argv[1] : "";
  bool cut = first[0] == '-' && strpbrk(first, " \t") && hashbang(argv[2]);
  int words = 0;
  if (cut) {
    c->split = strdup(first);
    if (!c->split) return false;
    for (char *p = c->split; *p;) {
      while (blank(*p)) *p++ = 0;
      if (!*p) break;
      words++;
      while (*p && !blank(*p)) p++;
    }
  }
  c->argv = static_cast<const char **>(calloc(static_cast<size_t>(n + words + 1), sizeof *c->argv));
  if (!c->argv) return false;
  int k = 0;
  c->argv[k++] = argv[0];
  if (cut) {
    char *end = c->split + strlen(first);
    for (char *p = c->split; p < end; p++)
      if (*p && (p == c->split || !p[-1])) c->argv[k++] = p;
  }
  for (int i = cut ? 2 : 1; i < n; i++) c->argv[k++] = argv[i];
  *argc = k;
  return true;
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

int cmdparse(int argc, char **rawargv, Cmdline *c) {
  memset(c, 0, sizeof *c);
  c->cells = 7000;
  c->ebytes = 20000;
  c->hash = 3000;
  c->nums = 4000;
  c->pens = c->queues = c->xlts = 4;
  c->lang = -1;
  if (!splitline(&argc, rawargv, c)) return refuse(c, "no memory for the arguments", "");
  char **argv = const_cast<char **>(c->argv);
  // one block each for the run: never more steps or script arguments than
  // arguments
  c->steps = static_cast<CmdStep *>(calloc(static_cast<size_t>(argc) + 1, sizeof *c->steps));
  c->args = static_cast<const char **>(calloc(static_cast<size_t>(argc) + 1, sizeof *c->args));
  if (!c->steps || !c->args) return refuse(c, "no memory for the arguments", "");
  c->nargs = 1;
  envletters(c);
  bool inscript = false, rest = false;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (rest) {
      c->args[c->nargs++] = a;
    } else if (!strcmp(a, "--")) {
      rest = true;
    } else if (a[0] == '-' && a[1] == '-') {
      int r = longoption(c, argc, argv, &i, &inscript);
      if (r) return r;
    } else if (a[0] == '-') {
      if (inscript && !a[1]) step(c, STEPSTDIN, a);
      letter(a, c);
    } else if (hashbang(a)) {
      // a script: what follows is its own
      step(c, STEPSCRIPT, a);
      c->script = rest = true;
      c->args[0] = a;
    } else {
      step(c, inscript ? STEPSCRIPT : STEPFILE, a);
    }
  }
  // a run of ours passes over no file silently
  for (int i = 0; i < c->nsteps; i++)
    if (c->script && c->steps[i].kind == STEPFILE) c->steps[i].kind = STEPSCRIPT;
  for (int i = 0; i < c->nsteps && !c->args[0]; i++)
    if (c->steps[i].kind != STEPEVAL) {
      c->args[0] = c->steps[i].text;
      break;
    }
  if (!c->args[0]) c->args[0] = argv[0];
  // a person at the terminal would wait for a program never asked for
  if (c->implicit && !c->help && !c->version && isatty(0))
    return refuse(c, "--script needs a file, or - for standard input", "");
  return 0;
}

void cmdfree(Cmdline *c) {
  free(c->steps);
  free(c->args);
  free(c->argv);
  free(c->split);
  c->steps = nullptr;
  c->args = nullptr;
  c->argv = nullptr;
  c->split = nullptr;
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
