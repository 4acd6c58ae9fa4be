// font.h - the dots of the characters the screen writes: an 8 x 8 font of
// printable ASCII, and Shift-JIS double-byte characters from the Misaki font.
#pragma once

#include <cstdint>

// Rows of 8 dots, row 0 at the top, bit 7 the leftmost dot.
typedef uint8_t FontGlyph[8];

// The dots of the character at the start of text (len > 0 bytes) and the
// bytes it takes: 2 for a Shift-JIS pair, else 1. A character without dots
// of its own (a control code, a single byte above 0x7E, a pair the Misaki
// font lacks or cannot give) is an 8 x 8 box outline.
int fontglyph(const uint8_t *text, int len, FontGlyph rows);
// printable ASCII (0x20 to 0x7E); false for any other byte
bool fontascii(uint8_t c, FontGlyph rows);
// a Shift-JIS pair from the Misaki font, loaded on first use; false when the
// font is not installed, the pair is no character, or the font lacks it
bool fontkanji(uint8_t lead, uint8_t trail, FontGlyph rows);
void fontbox(FontGlyph rows);
// Releases the Misaki face (shutdown).
void fontend();
