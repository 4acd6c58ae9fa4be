// reals.h - reals in the cell area: a whole number that fits is a NUMBER,
// any other real a STRING of its "%.10G" text; the conversions both ways.
#pragma once

#include <cstdint>

#include "core/value.h"

Value celfromreal(double x);
double celtoreal(Value v);
// A value that counts as a real argument (tags TRUE to 14): celtoreal
// reads it; EMPTY, NIL and UNKNOWN stand for an argument not given.
inline bool celhasreal(Value v) { return valtag(v) >= TRUE && valtag(v) <= 14; }
double celtextreal(const uint8_t *text, int32_t len);  // "%lG" reading of a text
// the conversions under them: a real as "%.10G" writes it into buf (NUL
// ended, its length returned), and a number already scanned, [first, last)
// holding sign, digits, point and exponent only, as strtod reads it
int celrealtext(double x, char *buf, int size);
double celnumreal(const char *first, const char *last);
