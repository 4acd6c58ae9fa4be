// probe.cpp - the empty hook of the shipped program.
#include "probe.h"

void (*Probehook)(const char *why) = nullptr;
