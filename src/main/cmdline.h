// cmdline.h - the command line beyond the single-letter options: the long
// options, the files and texts a script run takes in order, the language.
#pragma once

#include <cstdint>

#include "main/inter.h"

struct Cmdline {
  int argc;           // the program name and the single-letter options,
  char **argv;        // the arguments interini reads
  InterStep *steps;   // every file, script and text, in order
  int nsteps;
  bool script;        // --script or --eval: the run ends after the steps
  bool implicit;      // --script without a file: standard input
  bool help, version;
  int lang;           // --lang: -1 not given, 0 Japanese, 1 English
  char error[160];    // a usage error, or empty
};

// Sorts the arguments; the arrays are one block taken here for the run.
// Returns 0, or 2 with error set.
int cmdparse(int argc, char **argv, Cmdline *c);
// Gives the block back at the end of the run.
void cmdfree(Cmdline *c);
// The language of messages: --lang, else TAV_LANG (ja or en), else the
// locale (LC_ALL, LC_MESSAGES, LANG; one starting with "ja" is Japanese).
// Returns Errmid's value, or -1 with a message when TAV_LANG is not
// understood.
int cmdlanguage(int given);
