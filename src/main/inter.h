// inter.h - start-up, the top-level loop, the console interrupt and the
// shutdown.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/settings.h"
#include "core/value.h"
#include "main/cmdline.h"

// Makes the areas the options of the record size and names the manual and
// the editor; 1, after the report of the area that could not be had.
int interini(const Cmdline &c);
void inter();
// Runs a source file through the top level, as load, run and ed do: the file
// is the current input and the log stream is kept or set to none; both come
// back and the file is closed however the run ends (an interrupt unwinds
// through here). The end of the file sets the run state back to running; an
// exit code asked for inside it stays. name is the file's (in the string
// area's code), the place of the reports made while it is read.
void interfile(FILE *f, bool logged, const char *name);
int16_t intersig(int sig);  // runs the console until the end; the exit code
void interend();

// The whole interpreter after the console is set up: start-up, the files
// and texts of the command line in order, then the console; with --script
// or --eval the run ends after them instead. Returns the exit code (a
// script run's is the code bye gave, else 1 when a report was made, else 0).
int intermain(const Cmdline &c);
