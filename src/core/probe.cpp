// probe.cpp - the empty hook of the shipped program.
#include "core/probe.h"

void (*Probehook)(const char *why) = nullptr;
