// screen.cpp - the framebuffer and its drawing operations. Every pixel is
// clipped on its own, and every loop runs over screen rows or columns only,
// so a shape of any size costs at most a screenful of work.
#include "devices/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/font.h"

const uint32_t Scrpalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

constexpr int64_t SCRBOUND = 16777216;

uint8_t pixels[SCRH][SCRW];

struct Styles {
  uint8_t colour;
  bool dotted;
  bool thick;
  bool interleave;
  uint8_t fillcolour;
  bool vertical;
  int64_t textsize;
};
Styles st;

inline uint8_t colourof(int32_t c) { return (uint8_t)(c & 15); }
inline int64_t bound(int64_t v) { return std::clamp(v, -SCRBOUND, SCRBOUND); }

inline void plot(int64_t x, int64_t y, uint8_t c) {
  if (x >= 0 && x < SCRW && y >= 0 && y < SCRH) pixels[y][x] = c;
}

// a horizontal run from xa to xb (either order) in one colour
void span(int64_t y, int64_t xa, int64_t xb, uint8_t c) {
  if (y < 0 || y >= SCRH) return;
  if (xa > xb) std::swap(xa, xb);
  xa = std::max<int64_t>(xa, 0);
  xb = std::min<int64_t>(xb, SCRW - 1);
  for (int64_t x = xa; x <= xb; x++) pixels[y][x] = c;
}

// a horizontal run in the fill style
void fillspan(int64_t y, int64_t xa, int64_t xb) {
  if (y < 0 || y >= SCRH) return;
  if (xa > xb) std::swap(xa, xb);
  xa = std::max<int64_t>(xa, 0);
  xb = std::min<int64_t>(xb, SCRW - 1);
  for (int64_t x = xa; x <= xb; x++)
    pixels[y][x] = (!st.interleave || ((x + y) & 1) == 0) ? st.fillcolour : 0;
}

// The line's pixel at step i along its longer axis lies off that axis by
// i * dminor / dmajor rounded half up, computed afresh at each step so the
// steps outside the screen can be skipped without changing the ones inside.
void thinline(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t ox, int64_t oy) {
  int64_t dx = x2 - x1, dy = y2 - y1;
  bool xmajor = std::llabs(dx) >= std::llabs(dy);
  int64_t a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1;
  int64_t da = xmajor ? dx : dy, db = xmajor ? dy : dx;
  int64_t sa = da < 0 ? -1 : 1, n = std::llabs(da);
  int64_t limit = xmajor ? SCRW - 1 : SCRH - 1;
  // the steps whose major coordinate a1 + sa * i lies on the screen
  int64_t lo = sa > 0 ? -a1 : a1 - limit, hi = sa > 0 ? limit - a1 : a1;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, n);
  for (int64_t i = lo; i <= hi; i++) {
    if (st.dotted && (i & 2)) continue;
    int64_t off = n == 0 ? 0 : (2 * i * db + (db >= 0 ? n : -n)) / (2 * n);
    int64_t a = a1 + sa * i, b = b1 + off;
    if (xmajor)
      plot(a + ox, b + oy, st.colour);
    else
      plot(b + ox, a + oy, st.colour);
  }
}

void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  x1 = bound(x1), y1 = bound(y1), x2 = bound(x2), y2 = bound(y2);
  if (!st.thick) {
    thinline(x1, y1, x2, y2, 0, 0);
    return;
  }
  // the two extra lines sit beside the line, across its longer axis
  bool xmajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  for (int64_t k = -1; k <= 1; k++) thinline(x1, y1, x2, y2, xmajor ? 0 : k, xmajor ? k : 0);
}

// Half the width of the ellipse's row d rows from its centre, rounded.
int64_t halfwidth(int64_t rx, int64_t ry, int64_t d) {
  if (ry == 0) return rx;
  double t = (double)d / (double)ry;
  double w = (double)rx * std::sqrt(std::max(0.0, 1.0 - t * t));
  return (int64_t)std::floor(w + 0.5);
}

// The outline's pixels in row d: out from where the next row ends, so that
// the rows join up; the top and bottom rows are whole.
void ellipserow(int64_t cx, int64_t y, int64_t rx, int64_t ry, int64_t d) {
  int64_t outer = halfwidth(rx, ry, d);
  int64_t inner = d < ry ? std::min(halfwidth(rx, ry, d + 1) + 1, outer) : 0;
  span(y, cx + inner, cx + outer, st.colour);
  span(y, cx - outer, cx - inner, st.colour);
}

void ellipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, bool fill) {
  cx = bound(cx), cy = bound(cy), rx = bound(std::llabs(rx)), ry = bound(std::llabs(ry));
  int64_t top = std::max<int64_t>(cy - ry, 0), bottom = std::min<int64_t>(cy + ry, SCRH - 1);
  for (int64_t y = top; y <= bottom; y++) {
    int64_t d = std::llabs(y - cy);
    if (fill) {
      int64_t w = halfwidth(rx, ry, d);
      fillspan(y, cx - w, cx + w);
    }
    ellipserow(cx, y, rx, ry, d);
  }
}

// One dot of a character: an n x n square, clipped.
void dot(int64_t x, int64_t y, int64_t n) {
  int64_t y2 = std::min<int64_t>(y + n - 1, SCRH - 1);
  for (int64_t r = std::max<int64_t>(y, 0); r <= y2; r++) span(r, x, x + n - 1, st.colour);
}

}  // namespace

void scrclear() {
  memset(pixels, 0, sizeof pixels);
  st = Styles{15, false, false, false, 15, false, 1};
}

const uint8_t *scrpixels() { return &pixels[0][0]; }

int scrpixel(int32_t x, int32_t y) {
  if (x < 0 || x >= SCRW || y < 0 || y >= SCRH) return -1;
  return pixels[y][x];
}

void scrcolor(int32_t c) { st.colour = colourof(c); }

void scrlinestyle(int32_t style, int32_t thickness) {
  st.dotted = style == SCRDOTTED;
  st.thick = thickness == 3;
}

void scrfillstyle(int32_t pattern, int32_t c) {
  st.interleave = pattern == SCRFILLINTERLEAVE;
  st.fillcolour = colourof(c);
}

void scrtextstyle(int32_t direction, int32_t size) {
  st.vertical = direction == SCRVERTICAL;
  st.textsize = std::max<int64_t>(size, 1);
}

void scrline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { line(x1, y1, x2, y2); }

void scrpoly(int n, const ScrPoint *p) {
  n = std::min(n, (int)SCRMAXPOINTS);
  for (int i = 0; i + 1 < n; i++) line(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  if (n == 1) line(p[0].x, p[0].y, p[0].x, p[0].y);
}

// A row is inside between the first and second edge it crosses, the third
// and fourth, and so on; an edge counts in the rows from its upper end down
// to just above its lower end, so a vertex shared by two edges counts once.
void scrfillpoly(int n, const ScrPoint *p) {
  n = std::min(n, (int)SCRMAXPOINTS);
  if (n < 1) return;
  int64_t ymin = SCRH, ymax = -1;
  for (int i = 0; i < n; i++) {
    ymin = std::min<int64_t>(ymin, bound(p[i].y));
    ymax = std::max<int64_t>(ymax, bound(p[i].y));
  }
  ymin = std::max<int64_t>(ymin, 0);
  ymax = std::min<int64_t>(ymax, SCRH - 1);
  for (int64_t y = ymin; y <= ymax; y++) {
    double xs[SCRMAXPOINTS];
    int k = 0;
    for (int i = 0; i < n; i++) {
      const ScrPoint &a = p[i], &b = p[(i + 1) % n];
      int64_t ay = bound(a.y), by = bound(b.y), ax = bound(a.x), bx = bound(b.x);
      if (ay == by || y < std::min(ay, by) || y >= std::max(ay, by)) continue;
      xs[k++] = (double)ax + (double)(y - ay) * (double)(bx - ax) / (double)(by - ay);
    }
    std::sort(xs, xs + k);
    for (int i = 0; i + 1 < k; i += 2)
      fillspan(y, (int64_t)std::ceil(xs[i]), (int64_t)std::floor(xs[i + 1]));
  }
  // the outline closes the shape as scrpoly draws it
  scrpoly(n, p);
  if (n > 1 && (p[0].x != p[n - 1].x || p[0].y != p[n - 1].y))
    line(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y);
}

void screllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) { ellipse(cx, cy, rx, ry, false); }

void scrfillellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) { ellipse(cx, cy, rx, ry, true); }

void scrtext(int32_t x0, int32_t y0, const char *text) {
  int64_t n = st.textsize, x = bound(x0), y = bound(y0);
  const uint8_t *s = (const uint8_t *)text;
  int len = (int)strlen(text);
  for (int64_t k = 0; len > 0; k++) {
    FontGlyph g;
    int used = fontglyph(s, len, g);
    s += used, len -= used;
    for (int64_t r = 0; r < 8; r++)
      for (int64_t c = 0; c < 8; c++) {
        if (!(g[r] & (0x80 >> c))) continue;
        int64_t along = (k * 8 + c) * n;  // from the text's start
        if (st.vertical)
          dot(x + r * n, y - along - n + 1, n);
        else
          dot(x + along, y - 8 * n + 1 + r * n, n);
      }
  }
}
