// datadir.h - where the files tav ships are found: the manual and the
// library programs, installed beside the program or in its source tree.
#pragma once

#include <cstddef>
#include <cstdio>

enum { DATPLACES = 4, DATPATH = 4352 };

// The places a shipped file is looked for, in order: the name as given;
// then, for a name without a directory, the data directory installed beside
// the program (<prefix>/share/tav, from the program's own path), the one the
// build was configured for, and, for a program run from its build tree, the
// source tree's folder srcdir ("doc", "lib"). Returns the count written.
int datplaces(const char *name, const char *srcdir, char (*out)[DATPATH], int max);
// The first of those places that opens as a DOS text file (condosopen, or
// the opener given); nullptr when none does.
FILE *datopen(const char *name, const char *srcdir, FILE *(*opener)(const char *) = nullptr);
