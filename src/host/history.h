// history.h - the line editor's history file: one entry a line in UTF-8,
// merged with what other sessions saved meanwhile whenever it is written.
#pragma once

#include <cstddef>

// The newest entries the file keeps; older ones are dropped when it is written.
enum { HISKEEP = 1000 };

// Calls each with every entry of the file, oldest first. A newline inside an
// entry separates the lines of a multi-line expression; in the file it is
// written as \n, and a backslash as \\. A line too long for an entry is skipped.
void hisload(const char *path, void (*each)(const char *entry, size_t n));

// A new entry of this session, written by the next hissave.
void hisadd(const char *entry, size_t n);
// This session's newest entry goes on over further lines: the longer text
// takes its place, also in the file when it is already there.
void hisgrow(const char *entry, size_t n);

// Writes this session's new entries into the file as it is now, so that
// sessions open at the same time all keep theirs: under an exclusive lock,
// the file's entries and then the new ones go to a fresh temporary file in
// the same directory (mkstemp), which takes the file's mode (0600 for a new
// one) and is renamed over the file. A symbolic link is saved through: the
// file it leads to is replaced, the link stays. 0, or -1 when the file could
// not be written (the entries stay for the next try; an existing file that
// cannot be read, is not a file or has no write permission is never replaced).
int hissave(const char *path);
// Forgets this session's entries, written or not.
void hisreset();
// The session is over: when its last save failed, that is said once on
// standard error with the reason; then as hisreset.
void hisend();
