// complete.h - the names the line editor completes: those of the hash table
// with something defined: builtins, variables, functions, classes, properties.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills names with the string numbers of the defined names that begin with
// the prefix (Shift-JIS bytes), in byte order; returns how many were found,
// of which the first max are kept. The numbers are the hash table's own
// copies, to be read before anything new is made in the string area.
int cplnames(const char *prefix, size_t n, int32_t *names, int max);
