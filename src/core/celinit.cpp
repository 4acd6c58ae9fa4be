// celinit.cpp - the cell area made and given back at start-up and shutdown:
// its pairs and free map, and the block the copy walks its lists in.
#include "core/celpriv.h"
#include "core/cells.h"

int celini(int32_t pairs) {
  if (pairs < 1 || pairs > CELMAXPAIRS) return -1;
  if (celareaini(pairs) || celcopyini(pairs)) {
    celend();
    return -1;
  }
  return 0;
}

void celend() {
  celareaend();
  celcopyend();
}
