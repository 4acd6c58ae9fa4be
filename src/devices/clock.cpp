// clock.cpp - the tick counter read off the monotonic clock. Instead of a
// hook armed every 50 ms, the ticks are the whole 50 ms steps elapsed since
// the clock started, which keeps the granularity without a timer thread.
#include "devices/clock.h"

#include <ctime>

#include "core/interrupt.h"
#include "devices/speaker.h"

namespace {

constexpr int64_t TICKNS = 50'000'000;
bool running;
int64_t started;  // monotonic nanoseconds at the first timnow

int64_t monons() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

int32_t timticks() {
  if (!running) return -1;
  int64_t ticks = (monons() - started) / TICKNS;
  return ticks > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks);
}

double timnow() {
  if (!running) {
    running = true;
    started = monons();
  }
  // the product as a 32-bit integer, the division in reals
  return static_cast<int32_t>(static_cast<int64_t>(timticks()) * 50) / 1000.0;
}

// The machine's timing services stop together: the speaker, whose tones
// are timed by them, is closed as well.
void timstop() {
  running = false;
  spkend();
}

bool timsleep(uint32_t ms) {
  // short slices, so the interrupt flag ends the wait at once even when no
  // signal interrupts nanosleep
  int64_t end = monons() + static_cast<int64_t>(ms) * 1'000'000;
  for (;;) {
    if (Intflag) return false;
    int64_t left = end - monons();
    if (left <= 0) return true;
    if (left > 20'000'000) left = 20'000'000;
    timespec t = {0, static_cast<long>(left)};
    nanosleep(&t, nullptr);
  }
}
