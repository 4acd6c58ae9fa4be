// window_test.cpp - the window layer without a display: the scale TAV_SCALE
// asks for, window points as framebuffer pixels, when a display is offered,
// and that every call is harmless while no window is open. The window on a
// real display is checked by tests/e2e/window_layer.sh.
#include "devices/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/console.h"

namespace {

TEST(Window, ScaleIsAWholeFactorInRangeElseTwo) {
  struct Case {
    const char *text;
    int scale;
  };
  const Case cases[] = {
      {nullptr, 2}, {"", 2},    {"1", 1},   {"2", 2},    {"3", 3},   {"8", 8},
      {"0", 2},     {"9", 2},   {"10", 2},  {"-1", 2},   {"+3", 2},  {"3x", 2},
      {" 3", 2},    {"3 ", 2},  {"2.5", 2}, {"0003", 3}, {"x", 2},   {"99999999999999999999", 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(winscale(c.text), c.scale) << "TAV_SCALE=" << (c.text ? c.text : "(unset)");
}

TEST(Window, WindowPointsMapToFramebufferPixelsInsideTheScreen) {
  struct Case {
    int wx, wy, scale, x, y;
  };
  const Case cases[] = {
      {0, 0, 2, 0, 0},         {1, 1, 2, 0, 0},          {2, 3, 2, 1, 1},
      {1279, 799, 2, 639, 399}, {1280, 800, 2, 639, 399}, {-5, -1, 2, 0, 0},
      {-1, 10, 2, 0, 5},        {599, 299, 3, 199, 99},   {600, 300, 3, 200, 100},
      {5000, 5000, 3, 639, 399}, {639, 399, 1, 639, 399}, {640, 0, 1, 639, 0},
      {7, 7, 0, 7, 7},          {-2147483647, 2147483647, 8, 0, 399},
  };
  for (const Case &c : cases) {
    int x = -1, y = -1;
    winpixel(c.wx, c.wy, c.scale, &x, &y);
    EXPECT_EQ(x, c.x) << c.wx << "," << c.wy << " at scale " << c.scale;
    EXPECT_EQ(y, c.y) << c.wx << "," << c.wy << " at scale " << c.scale;
  }
}

// Sets or clears the three variables for the time of one case.
void setdisplay(const char *tav, const char *x11, const char *wayland) {
  auto put = [](const char *name, const char *value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  put("TAV_DISPLAY", tav);
  put("DISPLAY", x11);
  put("WAYLAND_DISPLAY", wayland);
}

TEST(Window, ADisplayIsOfferedOnlyByANonEmptyDisplayAndNotByNone) {
  struct Case {
    const char *tav, *x11, *wayland;
    bool offered;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false}, {nullptr, ":0", nullptr, true},
      {nullptr, nullptr, "wayland-0", true}, {nullptr, "", nullptr, false},
      {nullptr, "", "", false},           {"none", ":0", "wayland-0", false},
      {"", ":0", nullptr, true},          {"NONE", ":0", nullptr, true},
      {"sdl", nullptr, nullptr, false},
  };
  for (const Case &c : cases) {
    setdisplay(c.tav, c.x11, c.wayland);
    EXPECT_EQ(windisplayed(), c.offered)
        << "TAV_DISPLAY=" << (c.tav ? c.tav : "(unset)") << " DISPLAY=" << (c.x11 ? c.x11 : "(unset)")
        << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)");
  }
}

// Without a display nothing opens, there is no mouse, and every other call
// does nothing: no output is written and the console keeps no idle hook.
TEST(Window, HeadlessEveryCallIsANoOp) {
  const char *settings[][3] = {{"none", ":0", nullptr}, {nullptr, nullptr, nullptr}};
  static uint8_t pixels[WINW * WINH];
  static const uint32_t palette[WINCOLOURS] = {};
  for (auto &s : settings) {
    setdisplay(s[0], s[1], s[2]);
    EXPECT_FALSE(winopen());
    EXPECT_FALSE(winisopen());
    EXPECT_EQ(Conidle, nullptr);
    winpresent(pixels, palette);
    winpump();
    winwarp(10, 10);
    wincursor(false);
    bool left = true, right = true;
    int x = -7, y = -7;
    EXPECT_FALSE(winmouse(&left, &right, &x, &y));
    EXPECT_TRUE(left && right && x == -7 && y == -7) << "winmouse wrote without a window";
    winclose();
    EXPECT_FALSE(winisopen());
  }
}

}  // namespace
