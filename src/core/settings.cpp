// settings.cpp - the settings' values at start-up.
#include "core/settings.h"

int16_t Xltcsz = 4;
int16_t PenINo = 4;
int16_t MidINo = 4;
int16_t Errmid = 0;
int16_t Lsplev = 0;
int16_t Lsptrc = 0;
int16_t Estate = -1;
char Texted[128] = "EDLIN";
char Manufn[128] = "TAV.DOC";
const char Tavversion[] = "tav,1993/03/29,msdos5/pc9801";
