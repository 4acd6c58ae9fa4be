// celdump.cpp - the dumps of the cell area: one value as the reports show
// it, and every word in use.
#include "core/cells.h"
#include "core/report.h"
#include "core/strings.h"

void celdmp(Value v) {
  FILE *f = errmore();
  fprintf(f, "CLS=%02xh NMB=%08ld ", valtag(v), (long)valpay(v));
  switch (valtag(v)) {
    case EMPTY: fputs("EMPTY\n", f); break;
    case NIL: fputs("NIL\n", f); break;
    case UNKNOWN: fputs("UNKNOWN\n", f); break;
    case TRUE: fputs("TRUE\n", f); break;
    case NUMBER: fprintf(f, "NUMBER %8ld\n", (long)valpay(v)); break;
    case LOC: fprintf(f, "LOC    %8ld\n", (long)valpay(v)); break;
    case SYMBOL: fputs("SYMBOL", f); nstdmp(valstr(v)); break;
    case STRING: fputs("STRING", f); nstdmp(valstr(v)); break;
    case LIST: fprintf(f, "LIST   %8ld\n", (long)valpay(v)); break;
    default: fputs("\n", f); break;
  }
}

void celdmpa() {
  FILE *f = Errstream ? Errstream : stderr;
  fprintf(f, "\n*** CELDMPA ***\n");
  fprintf(f, "SIZE OF CPX AREA = %5d\n", (int)Celwords);
  for (int32_t l = 0; l < Celwords; l++) {
    if (valtag(Celarea[l]) == EMPTY) continue;
    fprintf(f, (l & 1) ? " %04d. " : "*%04d. ", (int)l);
    celdmp(Celarea[l]);
  }
}
