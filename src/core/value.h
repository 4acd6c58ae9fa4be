// value.h - the tagged value word shared by every module.
// A Value is one 32-bit word: tag in bits 0-3, signed 28-bit payload above.
#pragma once

#include <cstdint>

typedef int32_t Value;

#ifdef TRUE
#undef TRUE
#endif

// Tags. The first four are also the whole words of their constants.
enum : int32_t {
  EMPTY = 0,
  NIL = 1,
  UNKNOWN = 2,
  TRUE = 3,
  NUMBER = 4,
  LOC = 5,
  SYMBOL = 6,
  STRING = 7,
  LIST = 8,
  EOL = 15
};

inline int valtag(Value v) { return v & 15; }
inline int32_t valpay(Value v) { return v >> 4; }
inline Value mkval(int tag, int32_t payload) {
  return (Value)(((uint32_t)payload << 4) | (uint32_t)tag);
}
inline Value mknum(int32_t n) { return mkval(NUMBER, n); }
// the low 16 bits of the payload read as a signed number: handles, codes,
// levels and the other numbers that are 16-bit whatever the areas' sizes
inline int16_t val16(Value v) { return (int16_t)(valpay(v) & 0xFFFF); }
// A location, or a count or index along a list, taken from a payload. A cell
// area of the original machine's size (at most 8191 pairs) reads the low 16
// bits as a signed number, as that machine did; a bigger one reads the whole
// payload. Two shifts, no branch: the counts are set once by the cell area.
extern int Locshl, Locsar;
inline int32_t valloc(Value v) { return (int32_t)((uint32_t)v << Locshl) >> Locsar; }
// a location or count computed in wider arithmetic, cut to the same width
inline int32_t locwrap(int64_t x) { return (int32_t)((uint32_t)x << Locsar) >> Locsar; }
// the area reads locations in 16 bits, as the original machine did
inline bool locnarrow() { return Locsar == 16; }
// the string number of a SYMBOL or STRING: always the whole payload
inline int32_t valstr(Value v) { return valpay(v); }
inline bool isname(Value v) { return (valtag(v) & ~1) == SYMBOL; }
inline bool islist(Value v) { return valtag(v) == LIST; }
// a NUMBER or a LOC: what builtins take as a count, a code or an index
inline bool isnumloc(Value v) { return valtag(v) == NUMBER || valtag(v) == LOC; }

// the short type names, indexed by tag (tags 0-8)
extern const char *const celtypename[9];
