// celpriv.h - the cell area's own half, shared by its files: locations,
// the next-fit search, pairs leaving a list, the location error, set-ups.
#pragma once

#include <cstdint>

#include "core/cellquick.h"
#include "core/cells.h"
#include "core/report.h"

inline constexpr char JNOSPACE[] = "空がない";
inline constexpr char ENOSPACE[] = "no space";
inline constexpr char JNOTEVEN[] = "セルナンバが偶数でない";
inline constexpr char ENOTEVEN[] = "cell number to be even";

// the location of a LIST value: always a pair inside the area (a LIST is
// only ever made from a pair handed out or checked), so the whole payload
inline int32_t locof(Value v) { return valpay(v); }
inline bool pairat(int32_t l) { return (uint32_t)l < (uint32_t)Celwords && !(l & 1); }

// releases what a value owns, the value itself living nowhere
inline void celrelease(Value v) {
  if (celowns(v)) celfree(&v);
}

// a spine or entry pair leaves its list: both words zero, the pair free
void celrelpair(int32_t l);

// the location error: reported with a dump of v; the scratch word
[[gnu::cold]] Value *locerror(const char *routine, Value v, int32_t l);
// the pair a LIST value designates, or -1 after the location error
inline int32_t lstpair(Value v, const char *routine) {
  int32_t l = locof(v);
  if (!pairat(l)) {
    locerror(routine, v, l);
    return -1;
  }
  return l;
}

// the pair the next-fit search gives after the rover, or 0: wrapping to the
// start, and going on past pairs written through a location
int32_t celsearch();
// Allocation mostly finds the pair right after the rover free, and then
// that is the pair the search would give: it is tried first, inline.
inline int32_t celnext() {
  int32_t q = celnextquick(Celrover);
  return q ? q : celsearch();
}
// the next pair taken out of the free map (its location), or 0 after the
// report
inline int32_t celtake() {
  int32_t p = celnext();
  if (!p) {
    errshow("celnew", JNOSPACE, ENOSPACE);
    return 0;
  }
  bmpclrin(&Celfreemap, p);  // the bit is set: it was just found
  Celrover = p * 2;
  return Celrover;
}

// moves the rover exactly as celtake would, without taking the pair: the
// same as a pair taken and given back at once; 0 when none is free
inline int32_t celtakeback() {
  int32_t p = celnext();
  if (!p) return 0;
  Celrover = p * 2;
  return Celrover;
}

// The general steps of lstlevset, alone enough for any binding list that
// is not EMPTY; lstlevset takes its common steps inline first and goes on
// with these from wherever they stopped
Value *lstlevsetwalk(Value level, Value *slot);

// The area and the copy's walk block are made together (celinit.cpp): these
// are the halves, each 0 or -1 as celini, each ended by its own end.
int celareaini(int32_t pairs);
void celareaend();
int celcopyini(int32_t pairs);
void celcopyend();
