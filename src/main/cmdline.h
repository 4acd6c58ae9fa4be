// cmdline.h - the command line, with TAV_OPTIONS before it, read into one
// record: the single-letter options, the long ones, the files and texts in order.
#pragma once

#include <cstdint>

// What a run takes, in order: a file as the design runs it (one that can't
// be opened is passed over), a script file (one that can't be opened ends
// the run with code 2), standard input, a text of expressions whose results
// are printed one a line. Without --script and --eval every step is a file.
enum CmdKind { STEPFILE, STEPSCRIPT, STEPSTDIN, STEPEVAL };
struct CmdStep {
  CmdKind kind;
  const char *text;  // the argument itself: the record points into argv
};

struct Cmdline {
  // the single-letter options as "%d" and "%s" read them; a number beyond
  // what its option can take is kept as too large (see cmdparse)
  int32_t cells, ebytes, hash, nums;  // -C -E -H -N: the big areas
  int32_t pens, queues, xlts;         // -P -Q -X: the small ones
  char manual[128];                   // -M, empty when not given
  char editor[128];                   // -T, empty when not given
  CmdStep *steps;                     // every file, script and text, in order
  int nsteps;
  // the script's arguments, (argv)'s strings: its own name first (the first
  // file named, else tav's), then those after a #! file or after --
  const char **args;
  int nargs;
  bool script;    // --script or --eval: the run ends after the steps
  bool implicit;  // --script without a file: standard input
  bool help, version;
  int lang;         // --lang: -1 not given, 0 Japanese, 1 English
  char error[160];  // a usage error, or empty
  char *split;         // a #! line's options cut into words (they are argv's)
  const char **argv;   // the arguments as read, that line split
};

// Reads TAV_OPTIONS and then the arguments, so that the command line's
// letters win; the steps are one block taken here for the run. A letter
// takes its value joined to it ("-C5000"); an unknown letter, a value that
// can't be read and a word of TAV_OPTIONS that is no option are ignored,
// and an argument that starts with "-" is never a file. A number too large
// for its option is kept as INT32_MAX for the big areas and 65536 for the
// small ones, so that its area fails rather than being made small.
// A file whose first line starts with #! is a script: the run ends after
// it and every argument after it is the script's, as every one after --
// is; otherwise each file named is run in turn. The options of a #! line
// reach tav as one argument: a first argument that starts with - and holds
// blanks, before a #! file, is cut at the blanks. With --script or --eval,
// or a #! file, a file that can't be opened ends the run.
// Returns 0, or 2 with error set.
int cmdparse(int argc, char **argv, Cmdline *c);
// Gives the block back at the end of the run.
void cmdfree(Cmdline *c);
// The language of messages: --lang, else TAV_LANG (ja or en), else the
// locale (LC_ALL, LC_MESSAGES, LANG; one starting with "ja" is Japanese).
// Returns Errmid's value, or -1 with a message when TAV_LANG is not
// understood.
int cmdlanguage(int given);
