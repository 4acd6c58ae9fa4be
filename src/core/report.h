// report.h - the error report errshow and the message language Errmid.
// Japanese texts are written in UTF-8 in the sources and turned into
// Shift-JIS once, on first use, so that every text inside is Shift-JIS.
#pragma once

#include <cstdio>
#include <cstdint>

#include "core/settings.h"

// the stream reports go to: the process's standard error, never the
// stream of handle ERR (a program may close that one)
extern FILE *Errstream;

// "\n<<%s() %s>>\n" with the routine and the text of the current language
[[gnu::cold]] void errshow(const char *routine, const char *japanese, const char *english);
// After 20 identical reports in a row the further ones are counted, not
// written; so are the repeats of a cycle of two to four reports, once the
// cycle has been written twice. errsettle writes one line with their number (the
// next different report or other text ends the count too; errsettle is
// called at the next prompt and at the end) and starts afresh.
void errsettle();
// the stream for the lines that continue the last report (the dump of a
// value): they count as part of it when reports repeat
FILE *errmore();
// as errshow, the two texts being printf formats of the same arguments
[[gnu::cold]] void errshowf(const char *routine, const char *japanese, const char *english, ...)
    __attribute__((format(printf, 3, 4)));

// In the runs that are tav's own (--script, --eval, a #! file) Errstrict is
// set: each report is followed, after the lines that continue it, by the
// place it was made at ("  at wc.tav:12"), and builtins add the system's
// reason to theirs. errplace names the place of the reports from now on
// (nullptr: none); errplacedone writes a place still owed (the form ended).
extern bool Errstrict;
void errplace(const char *where);
void errplacedone();
void errplaced();  // the last report names its own place: none is added
// every report made so far, written or counted
int64_t errcount();
// a report that is a line of its own, already naming its place
void errnote(const char *line);
// in a run of ours, a line continuing the last report with the system's
// reason for a failure (an errno value); nothing in the original modes
void errreason(int err);

// the Shift-JIS form of a UTF-8 literal, converted once and kept; the
// pointer stays valid until shutdown. Used for every Japanese text.
const char *msgsjis(const char *utf8);
