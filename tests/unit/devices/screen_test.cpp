// screen_test.cpp - the drawing layer against pixels checked by hand: box
// corners and edges, ellipse extremes, dotted and thick lines, the
// interleave pattern, text placement, clipping and huge coordinates; the
// font's dots; PNG files written and read back.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "devices/font.h"
#include "devices/png.h"
#include "devices/screen.h"
#include "scratch.h"

namespace {

struct Pixel {
  int32_t x, y;
  int colour;
};

// every listed pixel has its colour
void expectpixels(const std::vector<Pixel> &want, const char *what) {
  for (const Pixel &p : want)
    EXPECT_EQ(scrpixel(p.x, p.y), p.colour) << what << " at (" << p.x << ", " << p.y << ")";
}

// the pixels of colour c, as "x,y" texts, row by row
std::vector<std::string> coloured(int c) {
  std::vector<std::string> out;
  for (int y = 0; y < SCRH; y++)
    for (int x = 0; x < SCRW; x++)
      if (scrpixel(x, y) == c) out.push_back(std::to_string(x) + "," + std::to_string(y));
  return out;
}

long nonblack() {
  long n = 0;
  for (int y = 0; y < SCRH; y++)
    for (int x = 0; x < SCRW; x++) n += scrpixel(x, y) != 0;
  return n;
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override { scrclear(); }
};

TEST_F(Screen, ClearMakesEveryPixelBlackAndOutsideReadsMinusOne) {
  scrcolor(4);
  scrline(0, 0, 639, 399);
  scrclear();
  EXPECT_EQ(nonblack(), 0);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {640, 0}, {0, 400}, {INT_MIN, INT_MAX}})
    EXPECT_EQ(scrpixel(x, y), -1) << x << "," << y;
}

TEST_F(Screen, ColoursAreTakenModulo16) {
  struct Case {
    int32_t given;
    int drawn;
  } cases[] = {{0, 0}, {12, 12}, {15, 15}, {16, 0}, {17, 1}, {-1, 15}, {-16, 0}, {-17, 15}, {INT_MIN, 0}, {INT_MAX, 15}};
  int y = 10;
  for (const Case &c : cases) {
    scrcolor(c.given);
    scrline(5, y, 5, y);
    EXPECT_EQ(scrpixel(5, y), c.drawn) << "colour " << c.given;
    y++;
  }
}

TEST_F(Screen, PolygonOutlineOfABoxHasItsCornersAndEdgesOnly) {
  scrcolor(14);
  const ScrPoint box[5] = {{10, 20}, {30, 20}, {30, 25}, {10, 25}, {10, 20}};
  scrpoly(5, box);
  expectpixels({{10, 20, 14}, {30, 20, 14}, {30, 25, 14}, {10, 25, 14},  // corners
                {20, 20, 14}, {20, 25, 14}, {10, 22, 14}, {30, 23, 14},  // edges
                {20, 22, 0}, {11, 21, 0}, {29, 24, 0},                   // inside
                {9, 20, 0}, {31, 20, 0}, {10, 19, 0}, {10, 26, 0}},      // outside
               "outline");
  EXPECT_EQ(coloured(14).size(), 2u * 21 + 2u * 4);
}

TEST_F(Screen, PolygonOutlineIsNotClosedUnlessTheLastPointRepeatsTheFirst) {
  scrcolor(2);
  const ScrPoint open3[3] = {{0, 0}, {10, 0}, {10, 10}};
  scrpoly(3, open3);
  EXPECT_EQ(scrpixel(5, 5), 0);  // the diagonal back to the start is not drawn
  EXPECT_EQ(scrpixel(10, 5), 2);
}

TEST_F(Screen, SolidFillCoversTheBoxCornersIncluded) {
  scrcolor(12);
  scrfillstyle(SCRFILLSOLID, 12);
  // corners in the order the pen gives them: the upper y is the smaller
  const ScrPoint box[5] = {{20, 379}, {120, 379}, {120, 329}, {20, 329}, {20, 379}};
  scrfillpoly(5, box);
  expectpixels({{20, 379, 12}, {120, 379, 12}, {120, 329, 12}, {20, 329, 12}, {70, 354, 12},
                {19, 354, 0}, {121, 354, 0}, {70, 328, 0}, {70, 380, 0}},
               "solid box");
  EXPECT_EQ(coloured(12).size(), 101u * 51u);
}

TEST_F(Screen, InterleaveFillAlternatesPixelsInsideASolidFrame) {
  scrcolor(10);
  scrfillstyle(SCRFILLINTERLEAVE, 10);
  const ScrPoint box[5] = {{100, 100}, {110, 100}, {110, 106}, {100, 106}, {100, 100}};
  scrfillpoly(5, box);
  for (int y = 101; y <= 105; y++)
    for (int x = 101; x <= 109; x++)
      EXPECT_EQ(scrpixel(x, y), (x + y) % 2 == 0 ? 10 : 0) << x << "," << y;
  for (int x = 100; x <= 110; x++) {
    EXPECT_EQ(scrpixel(x, 100), 10);
    EXPECT_EQ(scrpixel(x, 106), 10);
  }
  EXPECT_EQ(scrpixel(99, 103), 0);
}

TEST_F(Screen, InterleaveFillCoversWhatWasUnderIt) {
  scrcolor(4);
  scrfillstyle(SCRFILLSOLID, 4);
  const ScrPoint box[5] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}};
  scrfillpoly(5, box);
  scrfillstyle(SCRFILLINTERLEAVE, 5);
  scrcolor(5);
  scrfillpoly(5, box);
  EXPECT_EQ(scrpixel(3, 4), 0);  // odd: the background colour
  EXPECT_EQ(scrpixel(4, 4), 5);
}

TEST_F(Screen, FillOfATriangleFollowsItsEdges) {
  scrcolor(3);
  scrfillstyle(SCRFILLSOLID, 3);
  const ScrPoint tri[3] = {{0, 0}, {8, 0}, {0, 8}};
  scrfillpoly(3, tri);
  // row y is filled from 0 to 8 - y: the hypotenuse's pixels and no more
  for (int y = 0; y <= 8; y++) {
    EXPECT_EQ(scrpixel(8 - y, y), 3) << y;
    EXPECT_EQ(scrpixel(9 - y, y), 0) << y;
    EXPECT_EQ(scrpixel(0, y), 3) << y;
  }
}

TEST_F(Screen, FillOfADiamondCountsEachSideVertexOnce) {
  scrcolor(3);
  scrfillstyle(SCRFILLSOLID, 3);
  const ScrPoint diamond[4] = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
  scrfillpoly(4, diamond);
  // the row through the side vertices is whole, and row y holds |5 - y| to
  // 10 - |5 - y|
  for (int y = 0; y <= 10; y++)
    for (int x = -1; x <= 11; x++) {
      int d = y < 5 ? 5 - y : y - 5;
      EXPECT_EQ(scrpixel(x, y), x >= d && x <= 10 - d ? 3 : (x < 0 ? -1 : 0)) << x << "," << y;
    }
}

TEST_F(Screen, EllipseOutlineReachesItsFourExtremesAndNoFurther) {
  scrcolor(9);
  screllipse(100, 100, 20, 10);
  expectpixels({{120, 100, 9}, {80, 100, 9}, {100, 90, 9}, {100, 110, 9},
                {121, 100, 0}, {79, 100, 0}, {100, 89, 0}, {100, 111, 0}, {100, 100, 0}, {110, 100, 0}},
               "ellipse");
  // the same shape in all four quarters
  for (const std::string &p : coloured(9)) {
    int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
    EXPECT_EQ(scrpixel(200 - x, y), 9) << p;
    EXPECT_EQ(scrpixel(x, 200 - y), 9) << p;
  }
}

TEST_F(Screen, EllipseOutlineHasNoGaps) {
  scrcolor(7);
  screllipse(300, 200, 150, 37);
  // every pixel of the outline touches at least two others (a closed curve)
  for (const std::string &p : coloured(7)) {
    int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1)), n = 0;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) n += (dx || dy) && scrpixel(x + dx, y + dy) == 7;
    EXPECT_GE(n, 2) << p;
  }
  // the top and bottom rows hold one pixel each, every row between two sides
  for (int y = 162; y <= 238; y++) {
    int n = 0;
    for (int x = 0; x < SCRW; x++) n += scrpixel(x, y) == 7;
    EXPECT_EQ(n == 0, y < 163 || y > 237) << y;
    if (y > 163 && y < 237) {
      EXPECT_GE(n, 2) << y;
    }
    if (y == 163 || y == 237) {
      EXPECT_EQ(n, 1) << y;
    }
  }
}

TEST_F(Screen, FilledEllipseCoversItsInside) {
  scrcolor(11);
  scrfillstyle(SCRFILLSOLID, 11);
  scrfillellipse(50, 50, 10, 5);
  expectpixels({{50, 50, 11}, {60, 50, 11}, {40, 50, 11}, {50, 45, 11}, {50, 55, 11}, {55, 52, 11},
                {61, 50, 0}, {50, 44, 0}, {50, 56, 0}, {60, 45, 0}},
               "filled ellipse");
}

TEST_F(Screen, EllipseWithAZeroRadiusIsALineAndNegativeRadiiCountAsPositive) {
  scrcolor(6);
  screllipse(10, 10, 0, 3);
  EXPECT_EQ(coloured(6), (std::vector<std::string>{"10,7", "10,8", "10,9", "10,10", "10,11", "10,12", "10,13"}));
  scrclear();
  scrcolor(6);
  screllipse(10, 10, 2, 0);
  EXPECT_EQ(coloured(6), (std::vector<std::string>{"8,10", "9,10", "10,10", "11,10", "12,10"}));
  scrclear();
  scrcolor(6);
  screllipse(100, 100, -20, -10);
  EXPECT_EQ(scrpixel(120, 100), 6);
  EXPECT_EQ(scrpixel(100, 90), 6);
}

TEST_F(Screen, LinesSolidDottedAndThick) {
  struct Case {
    const char *what;
    int style, thickness;
    int32_t x1, y1, x2, y2;
    std::vector<std::string> pixels;
  } cases[] = {
      {"solid", SCRSOLID, 1, 0, 5, 5, 5, {"0,5", "1,5", "2,5", "3,5", "4,5", "5,5"}},
      {"dotted: two on, two off", SCRDOTTED, 1, 0, 5, 9, 5, {"0,5", "1,5", "4,5", "5,5", "8,5", "9,5"}},
      {"dotted, drawn from the right", SCRDOTTED, 1, 9, 5, 0, 5, {"4,5", "5,5", "8,5", "9,5", "0,5", "1,5"}},
      {"thick horizontal: rows above and below",
       SCRSOLID,
       3,
       1,
       5,
       2,
       5,
       {"1,4", "2,4", "1,5", "2,5", "1,6", "2,6"}},
      {"thick vertical: columns beside", SCRSOLID, 3, 5, 1, 5, 2, {"4,1", "5,1", "6,1", "4,2", "5,2", "6,2"}},
      {"diagonal, rounded half up", SCRSOLID, 1, 0, 0, 4, 2, {"0,0", "1,1", "2,1", "3,2", "4,2"}},
      {"steep", SCRSOLID, 1, 0, 0, 1, 3, {"0,0", "0,1", "1,2", "1,3"}},
      {"a point", SCRSOLID, 1, 7, 7, 7, 7, {"7,7"}},
      {"thickness 2 is thin", SCRSOLID, 2, 0, 5, 1, 5, {"0,5", "1,5"}},
  };
  for (const Case &c : cases) {
    scrclear();
    scrcolor(15);
    scrlinestyle(c.style, c.thickness);
    scrline(c.x1, c.y1, c.x2, c.y2);
    std::vector<std::string> want = c.pixels;
    std::sort(want.begin(), want.end(), [](const std::string &a, const std::string &b) {
      int ay = std::stoi(a.substr(a.find(',') + 1)), by = std::stoi(b.substr(b.find(',') + 1));
      return ay != by ? ay < by : std::stoi(a) < std::stoi(b);
    });
    EXPECT_EQ(coloured(15), want) << c.what;
  }
}

TEST_F(Screen, ClippingAtTheEdgesKeepsWhatIsInside) {
  scrcolor(1);
  scrline(-100, 0, 700, 0);
  scrline(639, -5, 639, 500);
  EXPECT_EQ(scrpixel(0, 0), 1);
  EXPECT_EQ(scrpixel(639, 0), 1);
  EXPECT_EQ(scrpixel(639, 399), 1);
  EXPECT_EQ(scrpixel(638, 1), 0);
  EXPECT_EQ(nonblack(), 640 + 399);
  // a diagonal entering at the left edge keeps its pixels there
  scrclear();
  scrcolor(2);
  scrline(-10, -10, 10, 10);
  for (int i = 0; i <= 10; i++) EXPECT_EQ(scrpixel(i, i), 2) << i;
  EXPECT_EQ(nonblack(), 11);
}

TEST_F(Screen, HugeCoordinatesDrawOnlyInsideAndEndQuickly) {
  // each shape's extent reaches far past int16 and the clamp bound; the
  // work must stay a screenful, and nothing may be written outside
  scrcolor(13);
  scrfillstyle(SCRFILLSOLID, 13);
  const ScrPoint huge[5] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}};
  scrfillpoly(5, huge);
  EXPECT_EQ(nonblack(), (long)SCRW * SCRH);
  scrclear();
  scrcolor(13);
  scrlinestyle(SCRDOTTED, 3);
  scrline(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  scrline(INT_MAX, 200, INT_MIN, 200);
  screllipse(320, 200, INT_MAX, INT_MAX);
  scrfillellipse(INT_MIN, 0, INT_MAX, 10);
  scrtextstyle(SCRHORIZONTAL, INT_MAX);
  scrtext(INT_MIN, INT_MAX, "W");
  scrtextstyle(SCRVERTICAL, INT_MAX);
  scrtext(0, 399, "W");
  for (int y = 0; y < SCRH; y++)
    for (int x = 0; x < SCRW; x++) ASSERT_TRUE(scrpixel(x, y) == 0 || scrpixel(x, y) == 13);
  EXPECT_GT(nonblack(), 0);
}

// 'A' as the font draws it: "..#..|.#.#.|#...#|#...#|#####|#...#|#...#|....."
// in columns 1 to 5 of its cell
TEST_F(Screen, TextOfSizeOneStandsOnItsLowerLeftPixel) {
  scrcolor(15);
  scrtextstyle(SCRHORIZONTAL, 1);
  scrtext(10, 20, "AA");
  // the cell spans x 10..17 and y 13..20; row 0 is y 13
  expectpixels({{13, 13, 15}, {12, 14, 15}, {14, 14, 15}, {11, 17, 15}, {15, 17, 15}, {11, 19, 15}, {15, 19, 15},
                {10, 13, 0}, {13, 12, 0}, {11, 20, 0}, {16, 17, 0}, {17, 17, 0},
                {21, 13, 15}, {19, 19, 15}},  // the second A, 8 pixels on
               "size 1");
  EXPECT_EQ(coloured(15).size(), 2u * 16u);
}

TEST_F(Screen, TextOfSizeTwoDrawsEachDotAsASquare) {
  scrcolor(15);
  scrtextstyle(SCRHORIZONTAL, 2);
  scrtext(10, 20, "A");
  // the cell spans x 10..25 and y 5..20; dot (3, 0) is the square x 16..17, y 5..6
  expectpixels({{16, 5, 15}, {17, 5, 15}, {16, 6, 15}, {17, 6, 15}, {15, 5, 0}, {18, 5, 0}, {16, 7, 0},
                {12, 17, 15}, {13, 18, 15}, {20, 17, 15}, {21, 18, 15}, {12, 19, 0}, {12, 20, 0}},
               "size 2");
  EXPECT_EQ(coloured(15).size(), 16u * 4u);
}

TEST_F(Screen, VerticalTextGoesUpTurnedCounterClockwise) {
  scrcolor(15);
  scrtextstyle(SCRVERTICAL, 1);
  scrtext(10, 20, "AA");
  // dot (column c, row r) of the k-th character lands at (10 + r, 20 - 8k - c):
  // the glyph's top faces left, its left side down
  expectpixels({{10, 17, 15}, {11, 16, 15}, {11, 18, 15}, {16, 19, 15}, {16, 15, 15}, {14, 17, 15},
                {10, 9, 15}, {16, 11, 15},
                {17, 17, 0}, {10, 20, 0}, {10, 18, 0}},
               "vertical");
  EXPECT_EQ(coloured(15).size(), 2u * 16u);
}

TEST_F(Screen, VerticalTextOfSizeTwoDrawsSquaresGoingUp) {
  scrcolor(15);
  scrtextstyle(SCRVERTICAL, 2);
  scrtext(10, 30, "A");
  // dot (column c, row r) is the square x 10 + 2r .. 11 + 2r, y 29 - 2c .. 30 - 2c
  expectpixels({{10, 23, 15}, {11, 24, 15}, {10, 24, 15}, {11, 23, 15},  // (3, 0)
                {22, 27, 15}, {23, 28, 15}, {22, 19, 15}, {23, 20, 15},  // (1, 6) and (5, 6)
                {10, 25, 0}, {10, 22, 0}, {12, 23, 0}, {10, 30, 0}, {24, 29, 0}},
               "vertical size 2");
  EXPECT_EQ(coloured(15).size(), 16u * 4u);
}

TEST_F(Screen, TextSizeBelowOneIsOne) {
  scrcolor(15);
  scrtextstyle(SCRHORIZONTAL, 0);
  scrtext(0, 7, "A");
  EXPECT_EQ(scrpixel(3, 0), 15);
  EXPECT_EQ(coloured(15).size(), 16u);
}

TEST(Font, AsciiGlyphsAreAllDifferentAndKeepTheirOuterColumnsBlank) {
  std::vector<std::string> seen;
  for (int c = 0x20; c <= 0x7E; c++) {
    FontGlyph g;
    ASSERT_TRUE(fontascii((uint8_t)c, g)) << c;
    std::string dots((const char *)g, 8);
    bool blank = dots == std::string(8, '\0');
    EXPECT_EQ(blank, c == ' ') << "character " << (char)c;
    for (int r = 0; r < 8; r++) EXPECT_EQ(g[r] & 0x83, 0) << "character " << (char)c << " row " << r;
    for (const std::string &other : seen) EXPECT_NE(dots, other) << "character " << (char)c;
    seen.push_back(dots);
  }
}

TEST(Font, OtherBytesAreBoxes) {
  FontGlyph box;
  fontbox(box);
  EXPECT_EQ(std::string((const char *)box, 8), std::string("\xFF\x81\x81\x81\x81\x81\x81\xFF", 8));
  struct Case {
    const char *text;
    int len, used;
  } cases[] = {
      {"\x01", 1, 1},          // a control code
      {"\x7F", 1, 1},          // DEL
      {"\xC8", 1, 1},          // a single-byte katakana
      {"\x88", 1, 1},          // a lead byte at the end of the text
      {"\x88\x20", 2, 1},      // a lead byte before a byte that is no trail
      {"\x81\x7F", 2, 1},      // 0x7F is never a trail byte
      {"\x85\x40", 2, 2},      // a pair in an empty row of the code: still one character
  };
  for (const Case &c : cases) {
    FontGlyph g;
    EXPECT_EQ(fontglyph((const uint8_t *)c.text, c.len, g), c.used) << (int)(uint8_t)c.text[0];
    EXPECT_EQ(std::string((const char *)g, 8), std::string((const char *)box, 8)) << (int)(uint8_t)c.text[0];
  }
}

TEST(Font, DoubleByteCharactersComeFromTheMisakiFont) {
  if (access("/usr/share/fonts/truetype/misaki/misaki_gothic.ttf", R_OK) != 0)
    GTEST_SKIP() << "the Misaki font (fonts-misaki) is not installed";
  struct Case {
    uint8_t lead, trail;
    const char *rows;  // 8 rows of 8 dots
  } cases[] = {
      {0x81, 0xA0,  // a white square
       "#######."
       "#.....#."
       "#.....#."
       "#.....#."
       "#.....#."
       "#.....#."
       "#######."
       "........"},
      {0x88, 0xEA,  // one
       "........"
       "........"
       ".....#.."
       "#######."
       "........"
       "........"
       "........"
       "........"},
  };
  for (const Case &c : cases) {
    FontGlyph g;
    ASSERT_TRUE(fontkanji(c.lead, c.trail, g));
    std::string dots;
    for (int r = 0; r < 8; r++)
      for (int col = 0; col < 8; col++) dots += (g[r] & (0x80 >> col)) ? '#' : '.';
    EXPECT_EQ(dots, c.rows) << std::hex << (int)c.lead << (int)c.trail;
    const uint8_t text[2] = {c.lead, c.trail};
    FontGlyph viaglyph;
    EXPECT_EQ(fontglyph(text, 2, viaglyph), 2);
    EXPECT_EQ(std::string((const char *)viaglyph, 8), std::string((const char *)g, 8));
  }
}

TEST_F(Screen, DoubleByteCharactersAdvanceOneCell) {
  if (access("/usr/share/fonts/truetype/misaki/misaki_gothic.ttf", R_OK) != 0)
    GTEST_SKIP() << "the Misaki font (fonts-misaki) is not installed";
  scrcolor(15);
  scrtextstyle(SCRHORIZONTAL, 1);
  scrtext(0, 7, "\x81\xA0" "A");  // the white square, then A in the next cell
  EXPECT_EQ(scrpixel(0, 0), 15);
  EXPECT_EQ(scrpixel(6, 6), 15);
  EXPECT_EQ(scrpixel(7, 0), 0);
  EXPECT_EQ(scrpixel(11, 0), 15);  // A's top dot
}

struct TempFile {
  std::string path;
  TempFile() : path(tavtest::tempfile("tav-png-")) {}
  ~TempFile() { unlink(path.c_str()); }
};

TEST_F(Screen, PngHoldsEveryPixelInItsPaletteColour) {
  for (int c = 0; c < 16; c++) {
    scrcolor(c);
    scrfillstyle(SCRFILLSOLID, c);
    const ScrPoint box[5] = {{c * 40, 0}, {c * 40 + 39, 0}, {c * 40 + 39, 399 - c}, {c * 40, 399 - c}, {c * 40, 0}};
    scrfillpoly(5, box);
  }
  TempFile f;
  ASSERT_TRUE(pngsave(f.path.c_str(), scrpixels(), SCRW, SCRH, Scrpalette, 16));
  std::vector<uint32_t> rgb(SCRW * SCRH);
  int w = 0, h = 0;
  ASSERT_TRUE(pngload(f.path.c_str(), rgb.data(), SCRW * SCRH, &w, &h));
  ASSERT_EQ(w, SCRW);
  ASSERT_EQ(h, SCRH);
  for (int y = 0; y < SCRH; y++)
    for (int x = 0; x < SCRW; x++)
      ASSERT_EQ(rgb[y * SCRW + x], Scrpalette[scrpixel(x, y)]) << x << "," << y;
  EXPECT_EQ(rgb[0], 0x000000u);
  EXPECT_EQ(rgb[12 * 40], 0xFF5555u);
  EXPECT_EQ(rgb[399 * SCRW + 0], 0x000000u);  // colour 0's box reaches the bottom row
  EXPECT_EQ(rgb[399 * SCRW + 15 * 40], 0x000000u);  // colour 15's stops 15 rows above
  EXPECT_EQ(rgb[384 * SCRW + 15 * 40], 0xFFFFFFu);
}

TEST(Png, ReadingRefusesWhatIsNoPictureOrTooBig) {
  TempFile f;
  uint8_t pix[4] = {1, 2, 3, 4};
  uint32_t rgb[4];
  int w = 0, h = 0;
  EXPECT_FALSE(pngload("/nonexistent/dir/x.png", rgb, 4, &w, &h));
  FILE *t = fopen(f.path.c_str(), "wb");
  ASSERT_TRUE(t);
  fputs("not a picture", t);
  fclose(t);
  EXPECT_FALSE(pngload(f.path.c_str(), rgb, 4, &w, &h));
  ASSERT_TRUE(pngsave(f.path.c_str(), pix, 2, 2, Scrpalette, 16));
  EXPECT_FALSE(pngload(f.path.c_str(), rgb, 3, &w, &h));
  ASSERT_TRUE(pngload(f.path.c_str(), rgb, 4, &w, &h));
  EXPECT_EQ(rgb[3], Scrpalette[4]);
  EXPECT_FALSE(pngsave("/nonexistent/dir/x.png", pix, 2, 2, Scrpalette, 16));
}

}  // namespace
