// xltpriv.h - what the files of xlt/ share among themselves: reads and
// writes at positions of a pair's files, and the measure of their lengths.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "xlt/xlt.h"

// bytes at a position of a file; the count read (short at the end)
ssize_t xltrawread(FILE *f, void *buf, size_t n, int64_t pos);
// the pieces written one after the other from a position; false when any
// byte could not be written
bool xltrawwrite(FILE *f, struct iovec *v, int count, int64_t pos);
bool xltrawput(FILE *f, const void *bytes, size_t n, int64_t pos);
// the slot's lengths of its two files and whether each ends with its end
// mark, measured anew
void xltmeasure(XltSlot *s);
