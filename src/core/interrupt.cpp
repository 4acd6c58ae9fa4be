// interrupt.cpp - the console interrupt flag.
#include "core/interrupt.h"

volatile sig_atomic_t Intflag = 0;
volatile sig_atomic_t Intend = 0;
#ifdef TAV_INERT
void (*Intstep)() = nullptr;
#endif

void intraise() {
  Intflag = 0;
  throw Interrupt{};
}
