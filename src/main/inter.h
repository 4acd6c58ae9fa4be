// inter.h - start-up, the top-level loop, the console interrupt and the
// shutdown.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/settings.h"
#include "core/value.h"


int interini(int argc, char **argv);
void inter();
// Runs a source file through the top level, as load, run and ed do: the file
// is the current input and the log stream is kept or set to none; both come
// back and the file is closed however the run ends (an interrupt unwinds
// through here). The end of the file sets the run state back to running; an
// exit code asked for inside it stays.
void interfile(FILE *f, bool logged);
int16_t intersig(int sig);  // runs the console until the end; the exit code
void interend();

// the whole interpreter after the console is set up: start-up, the files
// named on the command line, the console; returns the exit code
int intermain(int argc, char **argv);

// What a script run takes, in order: a file as the design runs it (one that
// can't be opened is passed over), a script file (one that can't be opened
// ends the run with code 2), standard input, a text of expressions whose
// results are printed one a line.
enum InterKind { STEPFILE, STEPSCRIPT, STEPSTDIN, STEPEVAL };
struct InterStep {
  InterKind kind;
  const char *text;
};
// start-up, the steps, then the end without a console: the code bye gave,
// else 0
int interscript(int argc, char **argv, const InterStep *steps, int nsteps);

// runs intermain, or interscript when steps are given, on a stack large
// enough for the deepest structures
int interrun(int argc, char **argv, const InterStep *steps = nullptr, int nsteps = 0);
