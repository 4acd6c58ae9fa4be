// source.h - source files as the top level reads them: DOS text, a first
// line starting with #! skipped, UTF-8 text taken into Shift-JIS as read.
#pragma once

#include <cstddef>
#include <cstdio>

// How source files are taken: TAV_SOURCE "auto" (the default), "sjis" or
// "utf-8". Auto takes a file as UTF-8 when it starts with a byte-order mark
// or is valid UTF-8 holding at least one multi-byte character; any other
// file is read as Shift-JIS bytes, unchanged.
enum SrcMode { SRCAUTO, SRCSJIS, SRCUTF8 };

// Reads TAV_SOURCE. Returns 0, or -1 with a message on stderr when its
// value is not understood.
int srcini();
SrcMode srcmode();
void srcsetmode(SrcMode mode);  // for the tests

// Opens a source file by name (the name rules of condosopen). The file is
// looked at whole to choose its code; nullptr with errno when it can't be
// opened.
FILE *srcopen(const char *name);
// The same for a name from the command line, in the terminal's code.
FILE *srcopenarg(const char *name);
// A source read from a stream already open (standard input): its code is
// chosen by the first part that holds a byte above 0x7F. label names it in
// reports. Closing the result closes the stream.
FILE *srcstream(FILE *under, const char *label);
// A source text held in memory (the text of --eval), looked at whole; the
// text must outlive the stream.
FILE *srctext(const char *text, const char *label);

// The UTF-8 test of auto: 1 when the n bytes are valid UTF-8 holding a
// multi-byte character, 0 when they are not. With more to come (partial),
// an unfinished character at the end counts as valid.
int srcisutf8(const char *p, size_t n, bool partial);
