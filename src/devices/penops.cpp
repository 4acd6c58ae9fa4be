// penops.cpp - the pen builtins: shapes, colours, styles and positions of
// the pens, drawing them, the scale, the mouse, closing the screen.
//
// None of them reports an error: a bad pen number gives unk silently.
#include <cmath>

#include "core/cells.h"
#include "core/reals.h"
#include "core/strings.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "devices/deviceops.h"
#include "devices/pen.h"

namespace {

// a number (or location) naming a pen, read in 16 bits
PenRecord *penof(Value v) {
  if (valtag(v) != NUMBER && valtag(v) != LOC) return nullptr;
  return penrec(val16(v));
}


Value shape(Value args, Value *temps, int16_t kind, bool square) {
  Value a[8];
  evalargs(a, args, temps);
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  p->kind = kind;
  if (celhasreal(a[1])) {
    p->width = celtoreal(a[1]);
    if (square && a[2] == NIL) p->height = p->width;
  }
  if (celhasreal(a[2])) p->height = celtoreal(a[2]);
  return TRUE;
}

void move(PenRecord *p, const Value *a) {
  bool absolute = a[3] == TRUE;
  if (celhasreal(a[1])) p->x = celtoreal(a[1]) + (absolute ? 0.0 : p->x);
  if (celhasreal(a[2])) p->y = celtoreal(a[2]) + (absolute ? 0.0 : p->y);
}

Value boolean(bool b) { return b ? TRUE : NIL; }

}  // namespace

Value lsppenbox(Value args, Value *temps) { return shape(args, temps, 'B', true); }
Value lsppencircle(Value args, Value *temps) { return shape(args, temps, 'C', true); }
Value lsppenline(Value args, Value *temps) { return shape(args, temps, 'L', false); }

Value lsppentext(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  p->kind = 'T';
  char text[sizeof p->text];
  if (basnametext(a[1], text, (int)sizeof text))
    for (size_t i = 0; i < sizeof text; i++) p->text[i] = text[i];
  return TRUE;
}

Value lsppencolor(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  if (isnumloc(a[1])) {
    penini();
    int16_t c = val16(a[1]);
    if (c <= Penstate.maxcolour) p->colour = c;
  }
  return TRUE;
}

Value lsppenstyle(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  if (isnumloc(a[1])) p->style = val16(a[1]);
  return TRUE;
}

Value lsppenmove(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  move(p, a);
  return TRUE;
}

Value lsppendraw(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  if (!isnumloc(a[0])) {
    penini();
    return TRUE;
  }
  PenRecord *p = penof(a[0]);
  if (!p) return UNKNOWN;
  move(p, a);
  penplot(p);
  return TRUE;
}

// A width that would make the scale infinite, zero or not a number leaves
// it as it is.
Value lsppenmax(Value args, Value *temps) {
  Value a[8];
  evalargs(a, args, temps);
  if (celhasreal(a[0])) {
    penini();
    double scale = Penstate.maxx / celtoreal(a[0]);
    if (std::isfinite(scale) && scale != 0.0) Penstate.scale = scale;
  }
  return celfromreal(Penstate.maxx / Penstate.scale);
}

namespace {

// The mouse's status into the block; false without a mouse, also when the
// window was closed while its events were taken for the query.
bool querymouse() {
  if (!Penstate.mouse) return false;
  penmousecall(3);
  return Penstate.mouse;
}

}  // namespace

Value lsppenmlb(Value, Value *) {
  if (!querymouse()) return NIL;
  return boolean(Penmouse.ax != 0);
}

Value lsppenmrb(Value, Value *) {
  if (!querymouse()) return NIL;
  return boolean(Penmouse.bx != 0);
}

Value lsppenmxp(Value, Value *) {
  if (!querymouse()) return NIL;
  return celfromreal(Penmouse.cx / Penstate.scale);
}

Value lsppenmyp(Value, Value *) {
  if (!querymouse()) return NIL;
  return celfromreal((uint16_t)(Penstate.maxy - Penmouse.dx) / Penstate.scale);
}

Value lsppenmset(Value args, Value *temps) {
  if (!Penstate.mouse) return NIL;
  Value a[8];
  evalargs(a, args, temps);
  if (celhasreal(a[1])) Penmouse.cx = (uint16_t)penpixel(celtoreal(a[1]) * Penstate.scale);
  if (celhasreal(a[2])) Penmouse.dx = (uint16_t)(Penstate.maxy - penpixel(celtoreal(a[2]) * Penstate.scale));
  penmousecall(4);
  Penstate.shown = a[0] == TRUE;
  penmousecall(Penstate.shown ? 1 : 2);
  return TRUE;
}

Value lsppenclear(Value, Value *) {
  penend();
  return TRUE;
}
