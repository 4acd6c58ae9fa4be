// penops.cpp - the pen builtins (placeholder until the screen is built).
#include "../builtins/builtins.h"
#include "pen.h"

Value lsppenbox(Value, Value *) { return basnotyet(149); }
Value lsppencircle(Value, Value *) { return basnotyet(150); }
Value lsppenline(Value, Value *) { return basnotyet(151); }
Value lsppentext(Value, Value *) { return basnotyet(152); }
Value lsppencolor(Value, Value *) { return basnotyet(153); }
Value lsppenstyle(Value, Value *) { return basnotyet(154); }
Value lsppenmove(Value, Value *) { return basnotyet(155); }
Value lsppendraw(Value, Value *) { return basnotyet(156); }
Value lsppenmax(Value, Value *) { return basnotyet(157); }
Value lsppenmlb(Value, Value *) { return basnotyet(158); }
Value lsppenmrb(Value, Value *) { return basnotyet(159); }
Value lsppenmxp(Value, Value *) { return basnotyet(160); }
Value lsppenmyp(Value, Value *) { return basnotyet(161); }
Value lsppenmset(Value, Value *) { return basnotyet(162); }
Value lsppenclear(Value, Value *) { return basnotyet(163); }

void penend() {}
