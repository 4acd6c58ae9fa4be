// winharness.cpp - drives the window layer alone, one command a line read
// through the console (so the console's idle hook pumps the window while
// the next line waits), one answer line per command on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/window.h"
#include "host/console.h"

namespace {

uint8_t Frame[WINW * WINH];
const uint32_t Palette[WINCOLOURS] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void fill(int x0, int y0, int x1, int y1, int c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && x < WINW && y >= 0 && y < WINH) Frame[y * WINW + x] = (uint8_t)c;
}

// Presents n frames, each different, as a drawing loop would; stops early
// when the window goes away under it.
void burst(int n) {
  int i = 0;
  for (; i < n && winisopen(); ++i) {
    fill(0, 0, WINW - 1, 0, i % WINCOLOURS);
    winpresent(Frame, Palette);
  }
  printf("burst %d %s\n", i, winisopen() ? "open" : "closed");
}

void command(char *line) {
  char word[16] = "";
  int a[5] = {0, 0, 0, 0, 0};
  int got = sscanf(line, "%15s %d %d %d %d %d", word, &a[0], &a[1], &a[2], &a[3], &a[4]);
  if (got < 1) return;
  if (strcmp(word, "open") == 0) {
    printf("open %d\n", winopen() ? 1 : 0);
  } else if (strcmp(word, "isopen") == 0) {
    printf("isopen %d idle %d\n", winisopen() ? 1 : 0, Conidle ? 1 : 0);
  } else if (strcmp(word, "fill") == 0 && got == 6) {
    fill(a[0], a[1], a[2], a[3], a[4]);
    printf("filled\n");
  } else if (strcmp(word, "present") == 0) {
    winpresent(Frame, Palette);
    printf("presented\n");
  } else if (strcmp(word, "burst") == 0 && got == 2) {
    burst(a[0]);
  } else if (strcmp(word, "mouse") == 0) {
    bool l = false, r = false;
    int x = -1, y = -1;
    if (winmouse(&l, &r, &x, &y)) printf("mouse %d %d %d %d\n", l, r, x, y);
    else printf("mouse none\n");
  } else if (strcmp(word, "warp") == 0 && got == 3) {
    winwarp(a[0], a[1]);
    printf("warped\n");
  } else if (strcmp(word, "cursor") == 0 && got == 2) {
    wincursor(a[0] != 0);
    printf("cursor %d\n", a[0] != 0);
  } else if (strcmp(word, "close") == 0) {
    winclose();
    printf("closed\n");
  } else {
    printf("what? %s", line);
  }
}

}  // namespace

int main() {
  if (conini() != 0) return 1;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  char line[256];
  while (fgets(line, sizeof line, Coninp)) {
    command(line);
    fflush(stdout);
  }
  winclose();
  conend();
  return 0;
}
