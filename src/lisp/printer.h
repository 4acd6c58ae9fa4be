// printer.h - values as text: the printed form on a stream, the indented
// form for pp, the plain text form rendered into a buffer; the table dumps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/value.h"

void celprt(FILE *f, Value v);
void lstprt(FILE *f, int32_t loc);
void celppr(FILE *f, Value v, int16_t depth);
char *celstr(Value v, char *buf, int16_t size);
char *lststr(int32_t loc, char *buf, int16_t size);

// the debugging dumps of the hash table, on the report stream: one slot,
// then every slot in use
void hshdmp(int32_t i);
void hshdmpa();
