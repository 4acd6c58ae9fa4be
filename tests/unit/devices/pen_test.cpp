// pen_test.cpp - the pen builtins in a whole interpreter: the records they
// set, the pixels pendraw makes, the scale, and the mouse's register
// semantics through a stand-in window that records what it was asked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/pen.h"
#include "devices/screen.h"
#include "lisp.h"

namespace {

// The stand-in window: opens when allowed, keeps the mouse where it was
// last warped or put, and logs every call.
struct FakeWindow {
  bool allowed = false, open = false;
  bool left = false, right = false;
  int x = 0, y = 0;
  int presents = 0;
  bool closeonquery = false;  // the next mouse query finds the window closed
  std::vector<std::string> log;
};
FakeWindow fake;

bool fakeopen() {
  fake.log.push_back("open");
  fake.open = fake.allowed;
  return fake.open;
}
void fakeclose() {
  fake.log.push_back("close");
  fake.open = false;
}
bool fakeisopen() { return fake.open; }
void fakepresent(const uint8_t *pixels, const uint32_t *palette) {
  EXPECT_EQ(pixels, scrpixels());
  EXPECT_EQ(palette, Scrpalette);
  fake.presents++;
}
bool fakemouse(bool *left, bool *right, int *x, int *y) {
  if (fake.closeonquery) {
    // the user closed the window: taking its events closes the screen
    fake.closeonquery = false;
    penend();
  }
  if (!fake.open) return false;
  *left = fake.left, *right = fake.right, *x = fake.x, *y = fake.y;
  return true;
}
void fakewarp(int x, int y) {
  fake.log.push_back("warp " + std::to_string(x) + " " + std::to_string(y));
  fake.x = x, fake.y = y;
}
void fakecursor(bool shown) { fake.log.push_back(shown ? "show" : "hide"); }

class Pen : public tavlisp::LispTest {
 protected:
  void SetUp() override {
    LispTest::SetUp();
    ASSERT_EQ(penarea(4), 0);
    fake = FakeWindow{};
    Penwin = {fakeopen, fakeclose, fakeisopen, fakepresent, fakemouse, fakewarp, fakecursor};
    Penstate = PenState{false, 15, 639, 399, 1.0, false, true};
    Penmouse = PenMouse{};
  }
  void TearDown() override {
    penend();
    Penwin = Penwindow;
    Penstate = PenState{false, 15, 639, 399, 1.0, false, true};
    penfree();
    LispTest::TearDown();
  }
  // with a mouse: the window opens
  void withmouse() { fake.allowed = true; }
};

TEST_F(Pen, BuiltinsSetTheFieldsOfTheirPen) {
  struct Case {
    const char *program;  // run on a fresh pen 0
    const char *result;
    int16_t kind;
    double width, height, x, y;
  } cases[] = {
      {"(penbox 0 10)", "t", 'B', 10, 10, 0, 0},
      {"(penbox 0 10 20)", "t", 'B', 10, 20, 0, 0},
      {"(penbox 0 10 20) (penbox 0 nil 5)", "t", 'B', 10, 5, 0, 0},
      {"(penbox 0 10 20) (penbox 0 unk 5)", "t", 'B', 10, 5, 0, 0},
      {"(penbox 0 10 20) (penbox 0 7 (car nil))", "t", 'B', 7, 7, 0, 0},
      {"(penbox 0 10 20) (penbox 0 7 unk)", "t", 'B', 7, 20, 0, 0},  // only nil squares it
      {"(penbox 0 \"2.5\" 'x)", "t", 'B', 2.5, 0, 0, 0},
      {"(penbox 0 t '(1 2))", "t", 'B', 0, 0, 0, 0},
      {"(pencircle 0 30 20)", "t", 'C', 30, 20, 0, 0},
      {"(pencircle 0 30)", "t", 'C', 30, 30, 0, 0},
      {"(penline 0 10 20) (penline 0 3)", "t", 'L', 3, 20, 0, 0},
      {"(pentext 0 \"hi\")", "t", 'T', 0, 0, 0, 0},
      {"(penmove 0 5 5 t)", "t", 0, 0, 0, 5, 5},
      {"(penmove 0 5 5 t) (penmove 0 5 5)", "t", 0, 0, 0, 10, 10},
      {"(penmove 0 5 5 t) (penmove 0 5)", "t", 0, 0, 0, 10, 5},
      {"(penmove 0 5 5 t) (penmove 0 nil 2 t)", "t", 0, 0, 0, 5, 2},
      {"(penmove 0 5 5 t) (penmove 0 1 1 'yes)", "t", 0, 0, 0, 6, 6},
      {"(penmove 0 \"-1.5\" \"0.25\" t)", "t", 0, 0, 0, -1.5, 0.25},
  };
  for (const Case &c : cases) {
    *penrec(0) = PenRecord{};
    EXPECT_EQ(run(c.program), c.result) << c.program;
    const PenRecord *p = penrec(0);
    EXPECT_EQ(p->kind, c.kind) << c.program;
    EXPECT_EQ(p->width, c.width) << c.program;
    EXPECT_EQ(p->height, c.height) << c.program;
    EXPECT_EQ(p->x, c.x) << c.program;
    EXPECT_EQ(p->y, c.y) << c.program;
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(Pen, BadPenNumbersGiveUnkAndChangeNothing) {
  const char *programs[] = {"(penbox 4 1)",       "(penbox -1 1)",        "(penbox 'a 1)",     "(pencircle 4 1)",
                            "(penline 65540 1)",  "(pentext 9 \"x\")",    "(pencolor 4 3)",    "(penstyle -1 2)",
                            "(penmove 4 1 1 t)",  "(pendraw 4 1 1 t)",    "(penbox \"0\" 1)",  "(penbox nil 1)"};
  for (const char *program : programs) {
    EXPECT_EQ(run(program), "unk") << program;
    for (int n = 0; n < 4; n++) EXPECT_EQ(penrec(n)->kind, 0) << program;
  }
  // 65540 is pen 4 in 16 bits; 65536 is pen 0
  EXPECT_EQ(run("(penbox 65536 3)"), "t");
  EXPECT_EQ(penrec(0)->width, 3);
  EXPECT_FALSE(Penstate.open);  // no bad pen opened the screen
  EXPECT_EQ(errors(), "");
}

TEST_F(Pen, ColourIsKeptUnlessAboveTheLargestAndAlwaysOpensTheScreen) {
  EXPECT_EQ(run("(pencolor 0 12)"), "t");
  EXPECT_TRUE(Penstate.open);
  EXPECT_EQ(penrec(0)->colour, 12);
  EXPECT_EQ(run("(pencolor 0 99)"), "t");
  EXPECT_EQ(penrec(0)->colour, 12);
  EXPECT_EQ(run("(pencolor 0 -3)"), "t");
  EXPECT_EQ(penrec(0)->colour, -3);
  EXPECT_EQ(run("(pencolor 0 \"5\") (pencolor 0 nil)"), "t");
  EXPECT_EQ(penrec(0)->colour, -3);
  EXPECT_EQ(run("(penstyle 0 -2) (penstyle 0 'x)"), "t");
  EXPECT_EQ(penrec(0)->style, -2);
  EXPECT_EQ(run("(penstyle 0 70000)"), "t");
  EXPECT_EQ(penrec(0)->style, (int16_t)70000);
}

TEST_F(Pen, TextIsCutTo80Characters) {
  std::string program = "(pentext 0 \"" + std::string(100, 'x') + "\")";
  EXPECT_EQ(run(program.c_str()), "t");
  EXPECT_EQ(std::string(penrec(0)->text), std::string(80, 'x'));
  EXPECT_EQ(run("(pentext 0 'sym)"), "t");
  EXPECT_STREQ(penrec(0)->text, "sym");
  EXPECT_EQ(run("(pentext 0 12)"), "t");  // not a name: the text stays
  EXPECT_STREQ(penrec(0)->text, "sym");
}

TEST_F(Pen, TheSpotCheckBoxIsFilledLightRed) {
  EXPECT_EQ(run("(pencolor 0 12) (penbox 0 100 50) (penstyle 0 2) (penmove 0 20 20 t) (pendraw 0)"), "t");
  // pen (20, 20) is pixel (20, 379); (120, 70) is (120, 329)
  for (int y = 0; y < SCRH; y++)
    for (int x = 0; x < SCRW; x++) {
      bool inside = x >= 20 && x <= 120 && y >= 329 && y <= 379;
      ASSERT_EQ(scrpixel(x, y), inside ? 12 : 0) << x << "," << y;
    }
}

TEST_F(Pen, PendrawPlacesEachKindAtItsPenPosition) {
  struct Case {
    const char *program;
    std::vector<std::pair<int, int>> on, off;  // pixels in colour 14, pixels still black
  } cases[] = {
      {"(pencolor 1 14) (penbox 1 10 5) (pendraw 1 0 0 t)", {{0, 399}, {10, 399}, {10, 394}, {0, 394}, {5, 394}}, {{5, 397}, {11, 399}, {0, 393}}},
      {"(pencolor 1 14) (pencircle 1 20 10) (pendraw 1 100 100 t)", {{120, 299}, {80, 299}, {100, 289}, {100, 309}}, {{100, 299}, {121, 299}}},
      {"(pencolor 1 14) (pencircle 1 20 10) (penstyle 1 2) (pendraw 1 100 100 t)", {{100, 299}, {119, 299}}, {{121, 299}}},
      {"(pencolor 1 14) (penline 1 10 10) (pendraw 1 0 0 t)", {{0, 399}, {5, 394}, {10, 389}}, {{1, 399}}},
      {"(pencolor 1 14) (penline 1 10 0) (penstyle 1 1) (pendraw 1 0 0 t)", {{0, 399}, {1, 399}, {4, 399}}, {{2, 399}, {3, 399}}},
      {"(pencolor 1 14) (penline 1 10 0) (penstyle 1 2) (pendraw 1 5 5 t)", {{5, 393}, {5, 394}, {5, 395}}, {{5, 392}, {5, 396}}},
      {"(pencolor 1 14) (penbox 1 10 10) (penstyle 1 1) (pendraw 1 0 0 t)", {{0, 399}, {5, 395}}, {{5, 396}}},
      // text: the lower left of the text at the pen's position
      {"(pencolor 1 14) (pentext 1 \"A\") (pendraw 1 10 0 t)", {{13, 392}, {11, 398}}, {{13, 391}, {11, 399}}},
      {"(pencolor 1 14) (pentext 1 \"A\") (penstyle 1 2) (pendraw 1 10 0 t)", {{16, 384}, {17, 385}}, {{16, 383}}},
      {"(pencolor 1 14) (pentext 1 \"A\") (penstyle 1 -1) (pendraw 1 10 0 t)", {{10, 396}, {16, 398}}, {{10, 399}}},
      // a fresh pen draws nothing
      {"(pendraw 2 50 50 t)", {}, {{50, 349}}},
  };
  for (const Case &c : cases) {
    run("(penclear)");
    for (int n = 0; n < 4; n++) *penrec(n) = PenRecord{};
    EXPECT_EQ(run(c.program), "t") << c.program;
    for (auto [x, y] : c.on) EXPECT_EQ(scrpixel(x, y), 14) << c.program << " at " << x << "," << y;
    for (auto [x, y] : c.off) EXPECT_EQ(scrpixel(x, y), 0) << c.program << " at " << x << "," << y;
  }
}

TEST_F(Pen, ScaleMapsPenUnitsToPixels) {
  EXPECT_EQ(run("(penmax)"), "639");
  EXPECT_FALSE(Penstate.open);
  EXPECT_EQ(run("(penmax 100)"), "100");
  EXPECT_TRUE(Penstate.open);
  EXPECT_DOUBLE_EQ(Penstate.scale, 6.39);
  EXPECT_EQ(run("(pencolor 0 10) (penbox 0 10) (penstyle 0 2) (pendraw 0 10 10 t)"), "t");
  // 10 units are trunc(63.9) = 63 pixels, 20 units 127
  EXPECT_EQ(scrpixel(63, 399 - 63), 10);
  EXPECT_EQ(scrpixel(127, 399 - 127), 10);
  EXPECT_EQ(scrpixel(62, 399 - 63), 0);
  EXPECT_EQ(scrpixel(128, 399 - 127), 0);
  // widths that would make the scale infinite, zero or not a number
  for (const char *bad : {"(penmax 0)", "(penmax \"1e400\")", "(penmax \"-1e400\")", "(penmax \"junk\")"})
    EXPECT_EQ(run(bad), "100") << bad;
  EXPECT_EQ(run("(penmax -639)"), "-639");
  EXPECT_EQ(run("(penmax nil) (penmax unk)"), "-639");
  // the scale goes back to 1 when the screen opens again
  EXPECT_EQ(run("(penclear) (penmax)"), "-639");
  EXPECT_EQ(run("(pendraw 'x) (penmax)"), "639");
  EXPECT_EQ(errors(), "");
}

TEST_F(Pen, PenPixelsKeepSixteenBits) {
  struct Case {
    double u;
    int32_t px;
  } cases[] = {{0, 0}, {1.9, 1}, {-1.9, -1}, {32767, 32767}, {32768.5, 32767}, {-32768, -32768}, {-1e300, -32768},
               {1e300, 32767}, {HUGE_VAL, 32767}, {-HUGE_VAL, -32768}, {NAN, 0}};
  for (const Case &c : cases) EXPECT_EQ(penpixel(c.u), c.px) << c.u;
}

TEST_F(Pen, ReopeningClearsTheScreenButKeepsThePens) {
  run("(pencolor 0 12) (penbox 0 10) (penstyle 0 2) (pendraw 0 0 0 t)");
  EXPECT_EQ(scrpixel(5, 395), 12);
  EXPECT_EQ(run("(penclear)"), "t");
  EXPECT_FALSE(Penstate.open);
  EXPECT_EQ(run("(pendraw 'open)"), "t");
  EXPECT_TRUE(Penstate.open);
  EXPECT_EQ(scrpixel(5, 395), 0);
  EXPECT_EQ(penrec(0)->colour, 12);
  EXPECT_EQ(run("(pendraw 0)"), "t");
  EXPECT_EQ(scrpixel(5, 395), 12);
}

TEST_F(Pen, WithoutAMouseTheMouseBuiltinsGiveNilAndEvaluateNothing) {
  EXPECT_EQ(run("(pendraw 'open)"), "t");
  EXPECT_FALSE(Penstate.mouse);
  for (const char *program : {"(penmlb)", "(penmrb)", "(penmxp)", "(penmyp)", "(penmset t 1 1)"})
    EXPECT_EQ(run(program), "nil") << program;
  EXPECT_EQ(run("(penmset (setq a 1) (setq b 2)) (list a b)"), "(unk unk)");
  EXPECT_EQ(fake.log, (std::vector<std::string>{"open"}));
}

TEST_F(Pen, OpeningFindsTheMouseAndPutsItAtPenOrigin) {
  withmouse();
  EXPECT_EQ(run("(pencolor 0 1)"), "t");
  EXPECT_TRUE(Penstate.mouse);
  EXPECT_EQ(Penmouse.ax, 1);  // the last function called: show
  EXPECT_EQ(fake.log, (std::vector<std::string>{"open", "warp 0 399", "show"}));
  EXPECT_EQ(run("(penmxp)"), "0");
  EXPECT_EQ(run("(penmyp)"), "0");
  // opening again does nothing more
  run("(pencolor 0 2) (pendraw 'x)");
  EXPECT_EQ(fake.log.size(), 3u);
}

TEST_F(Pen, MouseQueriesReadTheBlockInPenUnits) {
  withmouse();
  run("(pendraw 'open)");
  struct Case {
    bool left, right;
    int x, y;
    const char *lb, *rb, *xp, *yp;
  } cases[] = {
      {false, false, 0, 399, "nil", "nil", "0", "0"},
      {true, false, 10, 389, "t", "nil", "10", "10"},
      {false, true, 639, 0, "nil", "t", "639", "399"},
      // y below the screen: maxy - y read as an unsigned 16-bit number
      {true, true, 5, 400, "t", "t", "5", "65535"},
  };
  for (const Case &c : cases) {
    fake.left = c.left, fake.right = c.right, fake.x = c.x, fake.y = c.y;
    EXPECT_EQ(run("(penmlb 'ignored (car))"), c.lb);
    EXPECT_EQ(run("(penmrb)"), c.rb);
    EXPECT_EQ(run("(penmxp)"), c.xp);
    EXPECT_EQ(run("(penmyp)"), c.yp);
  }
  fake.x = 320, fake.y = 199;
  run("(penmax \"319.5\")");  // two pixels a unit
  EXPECT_EQ(run("(penmxp)"), "160");
  EXPECT_EQ(run("(penmyp)"), "100");
  fake.x = 3;
  EXPECT_EQ(run("(penmxp)"), "\"1.5\"");
}

TEST_F(Pen, PenmsetMovesAndShowsTheCursorKeepingWhatIsNotGiven) {
  withmouse();
  run("(pendraw 'open)");
  fake.log.clear();
  EXPECT_EQ(run("(penmset t 10 10)"), "t");
  EXPECT_EQ(run("(list (penmxp) (penmyp))"), "(10 10)");
  EXPECT_EQ(run("(penmset nil 20)"), "t");  // y as last exchanged: 389
  EXPECT_FALSE(Penstate.shown);
  EXPECT_EQ(run("(penmset 'yes nil 30)"), "t");  // only t shows it
  fake.x = 50, fake.y = 60;
  EXPECT_EQ(run("(penmxp)"), "50");  // the query brings the block up to date
  EXPECT_EQ(run("(penmset t)"), "t");
  EXPECT_EQ(fake.log, (std::vector<std::string>{"warp 10 389", "show", "warp 20 389", "hide", "warp 20 369", "hide",
                                                "warp 50 60", "show"}));
  EXPECT_TRUE(Penstate.shown);
}

TEST_F(Pen, DrawingHidesTheCursorOnlyWhileItDraws) {
  withmouse();
  run("(pendraw 'open)");
  fake.log.clear();
  int before = fake.presents;
  run("(penbox 0 5) (pendraw 0)");
  EXPECT_EQ(fake.log, (std::vector<std::string>{"hide", "show"}));
  EXPECT_EQ(fake.presents, before + 1);
  // a hidden cursor stays hidden after drawing
  run("(penmset nil)");
  fake.log.clear();
  run("(pendraw 0)");
  EXPECT_EQ(fake.log, (std::vector<std::string>{"hide"}));
}

TEST_F(Pen, ClosingHidesTheCursorAndClosesTheWindowOnce) {
  withmouse();
  run("(pendraw 'open)");
  fake.log.clear();
  EXPECT_EQ(run("(penclear)"), "t");
  EXPECT_EQ(fake.log, (std::vector<std::string>{"hide", "close"}));
  EXPECT_FALSE(Penstate.mouse);
  EXPECT_FALSE(Penstate.open);
  EXPECT_EQ(run("(penmlb)"), "nil");
  EXPECT_EQ(run("(penclear)"), "t");
  EXPECT_EQ(fake.log.size(), 2u);
  // drawing opens both again
  EXPECT_EQ(run("(penbox 0 1) (pendraw 0)"), "t");
  EXPECT_TRUE(Penstate.mouse);
}

TEST_F(Pen, BuiltinsGiveBackEveryPairAndText) {
  withmouse();
  const tavlisp::LeakCase cases[] = {
      {"(pentext 0 (strcat \"a\" \"b\")) (penstyle 0 2) (pendraw 0 \"1.5\" '(1) t)", "t"},
      {"(penbox 1 \"2.5\" (list 1 2)) (pencircle 2 3) (penline 3 4 5) (pendraw 1 1 1)", "t"},
      {"(penmax \"319.5\") (penmset t \"1.5\" \"1.5\") (list (penmxp) (penmyp) (penmlb) (penmrb))", "(\"1.5\" \"1.5\" nil nil)"},
      {"(penmset t \"0.5\" '(x)) (penmax (strcat \"63\" \"9\"))", "639"},
      {"(penbox 9 \"x\") (pendraw 'a \"1\") (penclear)", "t"},
  };
  for (const tavlisp::LeakCase &c : cases) repeat(c.text, c.result, 200);
}

// Closing the window from the desktop calls penend while the screen is
// open: afterwards the pens draw into a screen opened again.
TEST_F(Pen, TheWindowClosedFromOutsideEndsTheScreen) {
  withmouse();
  run("(pendraw 'open)");
  penend();
  EXPECT_FALSE(fake.open);
  EXPECT_EQ(run("(penmxp)"), "nil");
}

TEST_F(Pen, TheWindowClosedDuringAQueryGivesNilAtOnce) {
  const char *queries[] = {"(penmlb)", "(penmrb)", "(penmxp)", "(penmyp)"};
  for (const char *q : queries) {
    withmouse();
    run("(pendraw 'open)");
    fake.x = 300, fake.y = 100, fake.left = fake.right = true;
    fake.closeonquery = true;
    EXPECT_EQ(run(q), "nil") << q;
    EXPECT_FALSE(fake.open) << q;
  }
}

}  // namespace
