// pen.h - the Pen area of PenINo pen records, the graphics state they are
// drawn with, the mouse's register block, and the screen's opening and closing.
#pragma once

#include <cstdint>

#include "core/settings.h"

// One pen: 119 bytes as the records have always been laid out.
struct __attribute__((packed)) PenRecord {
  int16_t kind;    // 'B' box, 'C' ellipse, 'L' line, 'T' text; 0 draws nothing
  int16_t colour;  // drawing colour number
  int16_t style;   // its meaning depends on the kind
  double width, height;  // in pen units
  double x, y;           // left and bottom, or an ellipse's centre, in pen units
  char text[81];         // a text pen's text, NUL-terminated
};
static_assert(sizeof(PenRecord) == 119, "a pen record is 119 bytes");

int penarea(int16_t n);  // 0, or -1 when the area can't be had
void penfree();
// pen n, nullptr unless 0 <= n < PenINo
PenRecord *penrec(int32_t n);

// The graphics state.
struct PenState {
  bool open;          // the graphics screen is open
  int16_t maxcolour;  // the screen's largest colour number
  int16_t maxx, maxy;  // its largest pixel coordinates
  double scale;       // pixels per pen unit, 1 each time the screen opens
  bool mouse;         // a mouse answered when the screen opened
  bool shown;         // the cursor is to be visible
};
extern PenState Penstate;

// The words exchanged with the mouse: the function in ax; the answers of
// get-status (3) in ax (left button), bx (right), cx, dx (pixels); the
// position set-position (4) takes from cx, dx.
struct PenMouse {
  uint16_t ax, bx, cx, dx;
};
extern PenMouse Penmouse;
// calls mouse function fn with the block: 0 reset (ax 0xFFFF when present),
// 1 show cursor, 2 hide cursor, 3 get status, 4 set position
void penmousecall(uint16_t fn);

// The window and mouse the screen is shown in (window.h), reached through
// this table so that tests can stand in for them.
struct PenWindow {
  bool (*open)();
  void (*close)();
  bool (*isopen)();
  void (*present)(const uint8_t *pixels, const uint32_t *palette);
  bool (*mouse)(bool *left, bool *right, int *x, int *y);
  void (*warp)(int x, int y);
  void (*cursor)(bool shown);
};
extern PenWindow Penwin;
extern const PenWindow Penwindow;  // the real one, Penwin's first value

// Pixels from pen units: trunc(u * scale), kept in 16 bits (clamped; not a
// number gives 0).
int32_t penpixel(double u);

// Opens the graphics screen (cleared to colour 0) and the mouse, once.
void penini();
// Draws one pen, then shows the screen in the window.
void penplot(const PenRecord *p);
// Closes the mouse and the graphics screen (penclear, shutdown, the window
// closed): the screen is saved as the PNG file TAV_SCREEN names, if any.
void penend();
