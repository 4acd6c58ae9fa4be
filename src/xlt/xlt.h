// xlt.h - the XLT table: the open pairs of tree files, a node file (.XLP)
// and a text file (.XLE) each, one slot per open pair.
#pragma once

#include <cstdint>

extern int16_t Xltcsz;  // slots in the table, option -X

int xltini(int16_t x);  // 0, or -1 when the table can't be had
void xltend();
