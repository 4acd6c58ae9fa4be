// manual.cpp - the manual viewer: topics and pages of a plain-text file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cells.h"
#include "core/files.h"
#include "core/interrupt.h"
#include "core/report.h"
#include "host/console.h"
#include "host/datadir.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "builtins/builtins.h"

namespace {

// kept between calls: a topic header starts with the topic mark, which is
// also the answer that ends the viewing; a page ends at a page-mark line
char Topicmark = '.';
char Pagemark = ';';

enum { MANLINE = 256, MANANSWER = 128, MANTOPIC = 31 };

// the manual, closed however the viewing ends (an interrupt unwinds here)
struct Manual {
  FILE *f;
  ~Manual() {
    if (f) fclose(f);
  }
};

// When no manual of a name is found, the places looked at are said, once
// for that name: the next (man) stays as quiet as the design's.
void mannotfound() {
  int err = errno;
  static char said[sizeof Manufn];
  if (strcmp(said, Manufn) == 0) return;
  memcpy(said, Manufn, sizeof said);
  char places[DATPLACES][DATPATH];
  int k = datplaces(Manufn, "doc", places, DATPLACES);
  char all[sizeof places];
  size_t n = 0;
  all[0] = 0;
  for (int i = 0; i < k && n < sizeof all; i++)
    n += (size_t)snprintf(all + n, sizeof all - n, "%s%s", i ? ", " : "", places[i]);
  errshowf("lspman", "マニュアルが見つからない: %s を探した", "no manual found: looked for %s", all);
  errreason(err);
}

// Manufn as named, else (a bare name) the installed manual or, from the
// build tree, the source tree's, so the manual works from any directory.
FILE *manopen() {
  FILE *f = datopen(Manufn, "doc");
  if (!f) mannotfound();
  return f;
}

struct Viewer {
  FILE *man;
  FILE *out;
  FILE *in;
  char line[MANLINE];
};

bool next(Viewer &w) {
  intpoll();  // a long manual is read without evaluating anything
  return fgets(w.line, sizeof w.line, w.man) != nullptr;
}

bool isheader(const Viewer &w) { return w.line[0] == Topicmark; }
bool ispagebreak(const Viewer &w) { return w.line[0] == Pagemark; }

// The pause: true when the answer asks to stop. No answer at all (the end
// of the input, or a read cut short) stops as well: nobody is there to page.
bool quits(Viewer &w) {
  char prompt[16];
  snprintf(prompt, sizeof prompt, "'%c'=QUIT >", Topicmark);
  conask(w.in, w.out, prompt, strlen(prompt));
  char answer[MANANSWER];
  if (!fgets(answer, sizeof answer, w.in)) return true;
  return answer[0] == Topicmark;
}

bool exact(Viewer &w, const char *topic) {
  char key[MANTOPIC + 3];
  snprintf(key, sizeof key, "%c%s\n", Topicmark, topic);
  for (;;) {
    if (!next(w)) return false;
    if (strcmp(w.line, key) == 0) break;
  }
  fprintf(w.out, "\n%s", w.line);
  while (next(w)) {
    if (ispagebreak(w)) {
      if (quits(w)) break;
    } else if (isheader(w)) {
      break;
    } else {
      fputs(w.line, w.out);
    }
  }
  return true;
}

bool matches(const Viewer &w, const char *topic) {
  return isheader(w) && strstr(w.line + 1, topic) != nullptr;
}

// One matching topic and the matching topics right after it; true when
// the user asked to stop.
bool showmatch(Viewer &w, const char *topic) {
  fprintf(w.out, "\n%s", w.line);
  while (next(w)) {
    if (ispagebreak(w)) {
      if (quits(w)) return true;
    } else if (isheader(w)) {
      if (quits(w)) return true;
      if (!matches(w, topic)) return false;
      fputs(w.line, w.out);
    } else {
      fputs(w.line, w.out);
    }
  }
  return false;
}

bool search(Viewer &w, const char *topic) {
  bool shown = false;
  while (next(w)) {
    if (!matches(w, topic)) continue;
    shown = true;
    if (showmatch(w, topic)) break;
  }
  return shown;
}

void setmark(Value v, char *mark) {
  char text[2];
  if (basnametext(v, text, sizeof text) && text[0]) *mark = text[0];
}

}  // namespace

Value lspman(Value args, Value *temps) {
  Value v[8];
  evalargs(v, args, temps);
  char topic[MANTOPIC];
  if (!basnametext(v[0], topic, sizeof topic)) strcpy(topic, "man");
  setmark(v[2], &Topicmark);
  setmark(v[3], &Pagemark);
  char name[sizeof Manufn];
  if (basnametext(v[4], name, sizeof name)) memcpy(Manufn, name, sizeof name);
  Manual m{manopen()};
  if (!m.f) return NIL;
  Viewer w{m.f, lftget(OUT, 2), lftget(INP, 1), {}};
  bool shown = v[1] == TRUE ? search(w, topic) : exact(w, topic);
  fflush(w.out);
  return shown ? TRUE : NIL;
}
