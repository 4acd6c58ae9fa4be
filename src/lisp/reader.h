// reader.h - the reader: lines from the current input stream become values,
// with full-width Shift-JIS punctuation read like its ASCII form.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/value.h"

extern FILE *curin;   // the current input stream
extern FILE *curout;  // the log stream, or nullptr

// A line buffer: up to 64 KiB of text and a NUL. A longer line is reported
// and read as an empty line.
enum { DECMAX = 65536, DECLINE = DECMAX + 1 };

// The reader's nesting (lists and quotes) is bounded like eval's; deeper
// input is reported, the whole expression passed over, and it reads as
// nothing. A list's length is bounded by the cell area alone: its elements
// wait in the reader's own block, made for the area's pairs at start-up.
enum { DECMAXDEPTH = 10000 };
extern int32_t Decmaxdepth;
int decini(int32_t pairs);  // 0, or -1 when the block can't be had
void decend();

// The source file the top level reads: its name for the place of reports
// (in the string area's code), the lines read from it so far, continuation
// lines included, and the line the expression being evaluated began on.
struct DecSource {
  FILE *stream;
  const char *name;
  int32_t lines;
  int32_t formline;
};
extern DecSource *Decsource;  // nullptr while the console is read
// set when an expression was closed by the end of its input rather than by
// its parenthesis; the next top-level read clears it
extern bool Decunclosed;

char *decread(char *buffer);
Value dec(char **pos, int16_t *depth);
Value deccdr(char **pos, int16_t *depth);
void decskip(char **pos);
int dectok(char *pos, char **end);
int32_t decstr(char **pos);
bool decnum(const char *text, int32_t len, int32_t *value);

// character classes
enum { DBLANK, DEND, DOPEN, DCLOSE, DDOT, DQUOTE, DSTRING, DCONTROL, DCONST };

// A continuation line is read into the reader's own buffer; the caller of
// dec moves what is left of it back into its line buffer before anything
// else may read, so that nested reads never overwrite it.
void decrebase(char **pos, char *buffer);
