// printer.h - values as text: the printed form on a stream, the indented
// form for pp, and the plain text form rendered into a buffer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../core/value.h"

void celprt(FILE *f, Value v);
void lstprt(FILE *f, int32_t loc);
void celppr(FILE *f, Value v, int16_t depth);
char *celstr(Value v, char *buf, int16_t size);
char *lststr(int32_t loc, char *buf, int16_t size);
