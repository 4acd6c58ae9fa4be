// strings.h - the string area: numbered texts in counted form, appended to
// one half of a two-half store that compacts into its other half when full.
#pragma once

#include <cstdint>
#include <cstdio>

// A position in the text store: AREA1 is 0..E-1, AREA2 is E..2E-1.
typedef uint32_t EstPos;
enum : uint32_t { ESTNONE = 0xFFFFFFFFu };

// lifecycle and sizes
int nstini(int16_t n, int16_t e, int16_t c);  // 0, or -1 when a block can't be had
void nstend();
int16_t estsize();
int16_t estfrees();  // compacts first
int16_t nstsize();
int16_t nstfrees();
int16_t nstrover();  // the number handed out last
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
int16_t nstnew();
int16_t nstempty();
int16_t nstmakelen(const void *bytes, int32_t n);
int16_t nstmake(const char *text);
int16_t nstesc(const char *piece, int32_t n);
int16_t nstdup(int16_t s);
int16_t nstcat(int16_t a, int16_t b);
int16_t nstmid(int16_t s, int32_t start, int32_t count);
int16_t nstgets(FILE *stream);

// queries
int32_t nstlen(int16_t s);
const uint8_t *nstptr(int16_t s);  // nullptr when undefined; valid until the next creation
int16_t nstchr(int16_t s, int32_t i);
int16_t nstgcs(int16_t s, char *buf, int32_t size);
int nsteq(int16_t a, int16_t b);
int nsteqc(int16_t a, const char *text);
int nstcmp(int16_t a, int16_t b);
int32_t nstfind(int16_t a, int16_t b, int32_t start);
bool nstused(int16_t s);  // the entry is not empty
EstPos nstrecpos(int16_t s);  // where the record of s begins, or ESTNONE

// output
void nstout(FILE *f, int16_t s);
void nstraw(FILE *f, int16_t s);  // the bytes as they are
bool nstwrite(FILE *f, int16_t s);  // as nstraw; false when the stream took fewer
void nstdmp(int16_t s);
void nstdmpa();

// A word kept for another module with each number (the symbol table keeps
// the slot of a name there); it reads 0 again whenever the text changes.
// The symbol lookup of every evaluation step reads it, so it is inline.
extern int16_t Nsize;
extern int16_t *Nsttags;
inline int16_t nsttag(int16_t s) { return (s >= 0 && s < Nsize) ? Nsttags[s] : 0; }
void nstsettag(int16_t s, int16_t v);
void nstcleartags();

// release
void nstfree(int16_t s);

// for the record files: NEXT POINT, the room left in the current half,
// and placing a record of a known size there (compacting when needed)
EstPos nstnext();
bool nstroom(int64_t size);  // true when size bytes fit at NEXT POINT, compacting first if need be
void nstsetentry(int16_t s, EstPos rec, EstPos next);  // entry s := rec, NEXT POINT := next
