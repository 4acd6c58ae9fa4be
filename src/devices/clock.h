// clock.h - the interpreter clock: a tick counter of 50 ms steps that starts
// at 0 on first use and stops at shutdown, and interruptible waits.
#pragma once

#include <cstdint>

// The clock reading in seconds, in steps of 0.05; starts the clock (at 0)
// when it is not running.
double timnow();
// Stops the clock and closes the speaker; the next timnow starts the clock
// again from 0.
void timstop();
// The tick counter: ticks since the clock started, -1 while it is stopped.
int32_t timticks();
// Sleeps ms milliseconds without busy waiting; returns early (false) when
// the interrupt flag goes up. True when the whole wait was made.
bool timsleep(uint32_t ms);
