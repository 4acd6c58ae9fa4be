// filesave.h - a file written whole or not at all: beside itself, then put
// in its place; a FIFO or device written in place.
#pragma once

#include <cstdio>

enum SaveResult { SAVEDONE, SAVENOTOPENED, SAVENOTWRITTEN };

// Writes path through write(f, data), which gives false when a write
// failed and leaves f open. A FIFO or device is opened in place without
// waiting for a reader (devflags: more open flags, say O_TRUNC). Any other
// path gets a temporary file beside it, with the mode a new file would
// have, that takes its place once written and closed: a failure (a full
// disk, a file-size limit) leaves the old file as it was.
SaveResult filesave(const char *path, int devflags, bool (*write)(FILE *f, void *data), void *data);
