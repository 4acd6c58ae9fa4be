// probe.h - the hook through which a test build dumps the whole interpreter
// state at each state call and at the end; the shipped program leaves it empty.
#pragma once

// set by the test build before the interpreter starts; why names the moment
extern void (*Probehook)(const char *why);

inline void probe(const char *why) {
  if (Probehook) Probehook(why);
}
