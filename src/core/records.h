// records.h - counted-text record files: entries of a length prefix, the
// text and CR LF, closed by the end mark 0x1A; read back by position.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/strings.h"

int32_t esttef(EstPos rec, FILE *f, int32_t pos);
int32_t estlenef(FILE *f, int32_t pos);
EstPos estfef(EstPos dest, FILE *f, int32_t pos);
int32_t nsttef(int32_t s, FILE *f, int32_t pos);
int32_t nstfef(int32_t s, FILE *f, int32_t pos);
