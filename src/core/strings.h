// strings.h - the string area: numbered texts in counted form, appended to
// one half of a two-half store that compacts into its other half when full.
#pragma once

#include <cstdint>
#include <cstdio>

// A position in the text store: AREA1 is 0..E-1, AREA2 is E..2E-1.
typedef uint32_t EstPos;
enum : uint32_t { ESTNONE = 0xFFFFFFFFu };

// lifecycle and sizes. The most string numbers and the biggest half: every
// number, length and position must fit the payload of a NUMBER.
enum : int32_t { NSTMAXNUMS = (1 << 27) - 1, ESTMAXBYTES = (1 << 27) - 1 };
int nstini(int32_t n, int32_t e, int32_t c);  // 0, or -1 when a block can't be had
void nstend();
int32_t estsize();
int32_t estfrees();  // compacts first
int32_t nstsize();
int32_t nstfrees();
int32_t nstrover();  // the number handed out last
void estchg();
uint32_t estcompactions();  // compactions run since start-up (a measure for tests)

// counted-text records
EstPos estenc(EstPos at, int32_t len);             // writes the prefix, returns the byte after it
int32_t estdec(EstPos rec, EstPos *text);          // length, and where the text starts
int32_t estreclen(EstPos rec);                     // prefix plus text
int estprefixlen(int32_t len);                     // bytes of the prefix of len
uint8_t *estat(EstPos p);                          // the byte at a position
// encode the prefix of len into out (at least 7 bytes); returns its length
int estprefix(int32_t len, uint8_t *out);

// creation; each yields the new number, 0 after "no space for new string"
int32_t nstnew();
int32_t nstempty();
int32_t nstmakelen(const void *bytes, int32_t n);
int32_t nstmake(const char *text);
int32_t nstesc(const char *piece, int32_t n);
int32_t nstdup(int32_t s);
int32_t nstcat(int32_t a, int32_t b);
int32_t nstmid(int32_t s, int32_t start, int32_t count);
int32_t nstgets(FILE *stream);

// queries
int32_t nstlen(int32_t s);
const uint8_t *nstptr(int32_t s);  // nullptr when undefined; valid until the next creation
// the bytes and length of a number in use, as nstptr and nstlen give them
// without their report; false for a number not in use
bool nsttext(int32_t s, const uint8_t **text, int32_t *len);
int16_t nstchr(int32_t s, int32_t i);
int32_t nstgcs(int32_t s, char *buf, int32_t size);
int nsteq(int32_t a, int32_t b);
int nsteqc(int32_t a, const char *text);
int nstcmp(int32_t a, int32_t b);
int32_t nstfind(int32_t a, int32_t b, int32_t start);
bool nstused(int32_t s);  // the entry is not empty
EstPos nstrecpos(int32_t s);  // where the record of s begins, or ESTNONE

// output
void nstout(FILE *f, int32_t s);
// the bytes as they are ("<<NULL>>" for a number not in use); false when
// the stream took fewer
bool nstwrite(FILE *f, int32_t s);
void nstdmp(int32_t s);
void nstdmpa();

// A word kept for another module with each number (the symbol table keeps
// the slot of a name there); it reads 0 again whenever the text changes.
// The symbol lookup of every evaluation step reads it, so it is inline.
extern int32_t Nsize;
extern int32_t *Nsttags;
// (sizes are never negative: one unsigned comparison is the bound)
inline int32_t nsttag(int32_t s) { return (uint32_t)s < (uint32_t)Nsize ? Nsttags[s] : 0; }
void nstsettag(int32_t s, int32_t v);
void nstcleartags();

// release
void nstfree(int32_t s);

// for the record files: NEXT POINT, the room left in the current half,
// and placing a record of a known size there (compacting when needed)
EstPos nstnext();
bool nstroom(int64_t size);  // true when size bytes fit at NEXT POINT, compacting first if need be
void nstsetentry(int32_t s, EstPos rec, EstPos next);  // entry s := rec, NEXT POINT := next
