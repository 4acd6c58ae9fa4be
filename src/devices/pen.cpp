// pen.cpp - the Pen area's block of 119-byte pen records, the graphics
// state, the mouse's register block, and drawing one pen on the screen.
#include "devices/pen.h"

#include <cmath>
#include <cstdlib>

#include "core/area.h"
#include "core/report.h"
#include "devices/font.h"
#include "devices/png.h"
#include "devices/screen.h"
#include "devices/window.h"

PenState Penstate = {false, 15, 639, 399, 1.0, false, true};
PenMouse Penmouse;
const PenWindow Penwindow = {winopen, winclose, winisopen, winpresent, winmouse, winwarp, wincursor};
PenWindow Penwin = Penwindow;

namespace {
PenRecord *area;

// Without an open window this does nothing; drawing still reaches the pixels, which savescreen can
// write.
void present() {
  if (Penwin.isopen()) Penwin.present(scrpixels(), Scrpalette);
}

void savescreen() {
  const char *path = getenv("TAV_SCREEN");
  if (!path || !*path) return;
  if (!pngsave(path, scrpixels(), SCRW, SCRH, Scrpalette, 16))
    errshowf("penend", "画面を %s に保存できない", "can't save the screen to %s", path);
}

// The fifth point repeats the first, so the outline drawn for styles other than 1 and 2 is closed.
void plotbox(const PenRecord *p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const ScrPoint pts[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  scrlinestyle(SCRSOLID, 1);
  if (p->style == 1 || p->style == 2) {
    scrfillstyle(p->style == 1 ? SCRFILLINTERLEAVE : SCRFILLSOLID, p->colour);
    scrfillpoly(5, pts);
  } else {
    scrpoly(5, pts);
  }
}

void plotellipse(const PenRecord *p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  scrlinestyle(SCRSOLID, 1);
  if (p->style == 1 || p->style == 2) {
    scrfillstyle(p->style == 1 ? SCRFILLINTERLEAVE : SCRFILLSOLID, p->colour);
    // Width and height act as radii. Screen y grows downward, so y2 lies above y1 for a positive
    // height: with scale 1, y 100 and height 50 give 299 - 249 = 50.
    scrfillellipse(x1, y1, x2 - x1, y1 - y2);
  } else {
    screllipse(x1, y1, x2 - x1, y1 - y2);
  }
}

void plotline(const PenRecord *p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (p->style == 1)
    scrlinestyle(SCRDOTTED, 1);
  else
    scrlinestyle(SCRSOLID, p->style == 2 ? 3 : 1);
  scrline(x1, y1, x2, y2);
}

void plottext(const PenRecord *p, int32_t x1, int32_t y1) {
  int32_t s = p->style;
  // The sign picks the direction and the magnitude the size: -3 is vertical at size 3, and 0
  // counts as 1. Widening to 32 bits first keeps -s in range for -32768.
  scrtextstyle(s < 0 ? SCRVERTICAL : SCRHORIZONTAL, s < 0 ? -s : s > 0 ? s : 1);
  char text[sizeof p->text];
  for (size_t i = 0; i < sizeof text; i++) text[i] = p->text[i];
  text[sizeof text - 1] = 0;  // a record written from outside may lack its end
  scrtext(x1, y1, text);
}

}  // namespace

int penarea(int16_t n) {
  area = (PenRecord *)areanew(n, sizeof(PenRecord), sizeof(PenRecord));
  if (!area) return -1;
  // Set only once the block exists, because penrec checks pen numbers against it.
  PenINo = n;
  return 0;
}

void penfree() {
  free(area);
  area = nullptr;
  fontend();
}

PenRecord *penrec(int32_t n) { return area && n >= 0 && n < PenINo ? &area[n] : nullptr; }

// The limits are tested before the cast, since converting an out-of-range double or a NaN to an
// integer is undefined.
int32_t penpixel(double u) {
  if (std::isnan(u)) return 0;
  if (u >= 32767.0) return 32767;
  if (u <= -32768.0) return -32768;
  return (int32_t)u;
}

void penmousecall(uint16_t fn) {
  Penmouse.ax = fn;
  switch (fn) {
    case 0:
      Penmouse.ax = Penwin.isopen() ? 0xFFFF : 0;
      break;
    case 1:
    case 2:
      Penwin.cursor(fn == 1);
      break;
    case 3: {
      bool left = false, right = false;
      int x = 0, y = 0;
      if (!Penwin.mouse(&left, &right, &x, &y)) break;
      Penmouse.ax = left, Penmouse.bx = right;
      Penmouse.cx = (uint16_t)x, Penmouse.dx = (uint16_t)y;
      break;
    }
    case 4:
      // The block's words are unsigned; the cast brings back negative positions, so 65535 becomes
      // -1.
      Penwin.warp((int16_t)Penmouse.cx, (int16_t)Penmouse.dx);
      break;
  }
}

void penini() {
  PenState &g = Penstate;
  if (g.open) return;
  scrclear();
  Penwin.open();
  g.maxcolour = SCRMAXCOLOR;
  g.maxx = SCRW - 1;
  g.maxy = SCRH - 1;
  g.scale = 1.0;
  g.open = true;
  penmousecall(0);
  if (Penmouse.ax == 0xFFFF) {
    g.mouse = true;
    // the cursor starts at pen point (0, 0)
    Penmouse.cx = 0;
    // Pen y runs upward from the bottom row, so pen y 0 is pixel row maxy.
    Penmouse.dx = (uint16_t)g.maxy;
    penmousecall(4);
    penmousecall(g.shown ? 1 : 2);
  }
  present();
}

void penplot(const PenRecord *p) {
  penini();
  const PenState &g = Penstate;
  if (g.mouse) penmousecall(2);
  scrcolor(p->colour);
  // The far edge is truncated from the sum, not from the width alone, so a pen starting where
  // another ends shares its pixel: x 1.6 and width 1.6 give 1 and 3.
  int32_t x1 = penpixel(p->x * g.scale), x2 = penpixel((p->x + p->width) * g.scale);
  int32_t y1 = g.maxy - penpixel(p->y * g.scale);
  int32_t y2 = g.maxy - penpixel((p->y + p->height) * g.scale);
  switch (p->kind) {
    case 'B': plotbox(p, x1, y1, x2, y2); break;
    case 'C': plotellipse(p, x1, y1, x2, y2); break;
    case 'L': plotline(p, x1, y1, x2, y2); break;
    case 'T': plottext(p, x1, y1); break;
    default: break;
  }
  if (g.mouse && g.shown) penmousecall(1);
  present();
}

void penend() {
  PenState &g = Penstate;
  if (g.mouse) {
    penmousecall(2);
    g.mouse = false;
  }
  if (!g.open) return;
  // cleared first: closing the window may come back here
  g.open = false;
  // Saved whether or not a window is still open, as the picture comes from the screen's own
  // pixels.
  savescreen();
  if (Penwin.isopen()) {
    present();
    Penwin.close();
  }
}
