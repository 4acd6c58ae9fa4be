// settings.h - the interpreter's settings, which the command line gives,
// state reads and chesta changes, and the version text; one home for them all.
#pragma once

#include <cstdint>

extern int16_t Xltcsz;  // slots in the XLT table, option -X
extern int16_t PenINo;  // the pen's interrupt number
extern int16_t MidINo;  // the MIDI interface's interrupt number
extern int16_t Errmid;  // the message language: 0 Japanese (the default), otherwise English
extern int16_t Lsplev;  // the evaluation level
extern int16_t Lsptrc;  // the trace level
// the run state: -1 running, -2 the current input has ended, 0 or more the
// exit code asked for
extern int16_t Estate;
extern char Texted[128];  // the editor command, option -T
extern char Manufn[128];  // the manual file name, option -M

extern const char Tavversion[];  // "tav,1993/03/29,msdos5/pc9801"
