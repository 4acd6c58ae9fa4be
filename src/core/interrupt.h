// interrupt.h - the console interrupt flag and the unwinding it causes.
// The signal handler only raises the flag; evaluation and every wait poll it.
#pragma once

#include <csignal>

extern volatile sig_atomic_t Intflag;
// Why the interpreter must end rather than go back to the prompt: 0 not,
// else the signal that ends it (SIGTERM, SIGHUP, SIGQUIT; SIGPIPE when the
// console's output has gone), or INTOUTPUT when that output cannot be
// written. It raises Intflag too, so that the evaluation stops at once.
extern volatile sig_atomic_t Intend;
enum { INTOUTPUT = -1 };

// thrown where the flag is seen; caught by the console loop, which abandons
// the evaluation in progress and shows the prompt again
struct Interrupt {};

// throws Interrupt (and lowers the flag) when the flag is raised; every
// evaluation step asks, so the test is inline
[[noreturn]] void intraise();
#ifdef TAV_INERT
// The fuzzing build counts the polls: its harness raises the flag after a
// budget of steps, so that a program that loops for good still ends.
extern void (*Intstep)();
inline void intpoll() {
  if (Intstep) Intstep();
  if (Intflag) intraise();
}
#else
inline void intpoll() {
  if (Intflag) intraise();
}
#endif
