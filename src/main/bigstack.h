// bigstack.h - the interpreter run on a stack large enough for the deepest
// structures: a thread of its own, else the caller's stack with bounds to fit.
#pragma once

#include "main/cmdline.h"

// Runs body(c) on a thread with a stack of 1 GiB, to which alone the
// interrupt and the ending signals go. When no such thread can be had it
// runs here, after the nesting of eval and of the reader is bounded to the
// stack there is, with a line saying so. Returns what body returns.
int bigstackrun(int (*body)(const Cmdline &), const Cmdline &c);
