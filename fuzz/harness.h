// harness.h - what the fuzz targets share: a scratch directory to work in,
// a stream that swallows output, and a stack as large as the interpreter's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// a stream on /dev/null for reading and writing, opened once, never closed
FILE *fuzznull();
// a new stream on /dev/null that the interpreter may close itself
FILE *fuzznullnew();
// Makes a fresh temporary directory (once, under $TMPDIR or /tmp) and
// enters it; fuzzhome goes back to the directory the fuzzer started in. A
// run happens in between, so that whatever it may leave behind lands there
// (give libFuzzer absolute paths for its artifacts: a crash is written from
// inside the run). The directory is removed with all it holds when the
// fuzzer ends, by exit or otherwise.
void fuzzscratch();
void fuzzhome();
// runs fn(arg) on a worker thread whose stack is as large as the one the
// interpreter runs on in the program, and waits for it
void fuzzbigstack(void (*fn)(void *), void *arg);
// the reports of the interpreter go here (to /dev/null unless TAV_FUZZ_SHOW
// is set, then to the standard error stream)
FILE *fuzzreports();
