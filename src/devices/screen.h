// screen.h - the 640 x 400 framebuffer of colour numbers and the drawing
// layer on it: colour, line, fill and text styles, polygons, ellipses, lines.
#pragma once

#include <cstdint>

enum { SCRW = 640, SCRH = 400, SCRMAXCOLOR = 15 };
enum { SCRSOLID = 0, SCRDOTTED = 1 };              // line styles
enum { SCRFILLSOLID = 1, SCRFILLINTERLEAVE = 9 };  // fill patterns
enum { SCRHORIZONTAL = 0, SCRVERTICAL = 1 };       // text directions
enum { SCRMAXPOINTS = 16 };                        // points of one polygon

// The 16 colours as 0xRRGGBB.
extern const uint32_t Scrpalette[16];

struct ScrPoint {
  int32_t x, y;
};

// Every pixel colour 0 and every style back to its first value: colour 15,
// solid thin lines, solid fill in 15, horizontal text of size 1.
void scrclear();
// The pixels row by row from the top, SCRW to a row.
const uint8_t *scrpixels();
// The colour of one pixel; -1 outside the screen.
int scrpixel(int32_t x, int32_t y);

// Colours are taken modulo 16 (a negative one too), so any number draws in
// one of the 16 colours. Coordinates are pixels, (0, 0) at the top left, any
// int32 value: what falls outside the screen is clipped. Coordinates beyond
// +-16777216 are first clamped to that bound.
void scrcolor(int32_t c);
// style SCRSOLID or SCRDOTTED (two pixels on, two off); thickness 3 draws
// three parallel lines, any other value one
void scrlinestyle(int32_t style, int32_t thickness);
// pattern SCRFILLINTERLEAVE fills alternate pixels (x + y even) in c and the
// others in colour 0; any other pattern fills solid in c
void scrfillstyle(int32_t pattern, int32_t c);
// direction SCRVERTICAL writes bottom to top, turned a quarter turn
// counter-clockwise; size n (at least 1) draws each dot as n x n pixels
void scrtextstyle(int32_t direction, int32_t size);

// in the drawing colour and line style
void scrline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void scrpoly(int n, const ScrPoint *p);
// fills the inside (even-odd rule, pixel centres) in the fill style, then
// draws the outline as scrpoly does; at most SCRMAXPOINTS points are used
void scrfillpoly(int n, const ScrPoint *p);
// outlines are always solid and thin; negative radii count as positive
void screllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);
void scrfillellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);
// The text's lower left pixel is (x, y): horizontal text spans the rows
// y - 8 * size + 1 to y; vertical text the columns x to x + 8 * size - 1 and
// goes up from row y. Characters are 8 x 8 dots (font.h).
void scrtext(int32_t x, int32_t y, const char *text);
