// font.cpp - the character dots: the ASCII font drawn here as dot pictures,
// and the Misaki font's double-byte characters rendered through FreeType.
//
// The Misaki font is drawn on an 8 x 8 grid, so rendering it monochrome at
// 8 pixels gives back its dots exactly.
#include "devices/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstring>

#include "core/sjis.h"

namespace {

// Each picture is the 8 rows of the character, top first, 5 dots a row
// ('#' on), standing in columns 1 to 5 of its cell; column 0 and the last
// two stay blank, so letters keep their distance. The baseline is row 6,
// the one row beneath it is for descenders.
const char *const Fontart[95] = {
    ".....|.....|.....|.....|.....|.....|.....|.....",  // space
    "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....",  // !
    ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|.....",  // "
    ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....",  // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....",  // $
    "##...|##..#|...#.|..#..|.#...|#..##|...##|.....",  // %
    ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....",  // &
    "..#..|..#..|.#...|.....|.....|.....|.....|.....",  // '
    "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....",  // (
    ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....",  // )
    ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....",  // *
    ".....|..#..|..#..|#####|..#..|..#..|.....|.....",  // +
    ".....|.....|.....|.....|.....|.##..|..#..|.#...",  // ,
    ".....|.....|.....|#####|.....|.....|.....|.....",  // -
    ".....|.....|.....|.....|.....|.##..|.##..|.....",  // .
    ".....|....#|...#.|..#..|.#...|#....|.....|.....",  // /
    ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....",  // 0
    "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....",  // 1
    ".###.|#...#|....#|..##.|.#...|#....|#####|.....",  // 2
    "#####|...#.|..#..|...#.|....#|#...#|.###.|.....",  // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....",  // 4
    "#####|#....|####.|....#|....#|#...#|.###.|.....",  // 5
    "..##.|.#...|#....|####.|#...#|#...#|.###.|.....",  // 6
    "#####|....#|...#.|..#..|.#...|.#...|.#...|.....",  // 7
    ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....",  // 8
    ".###.|#...#|#...#|.####|....#|...#.|.##..|.....",  // 9
    ".....|.##..|.##..|.....|.##..|.##..|.....|.....",  // :
    ".....|.##..|.##..|.....|.##..|.##..|..#..|.#...",  // ;
    "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....",  // <
    ".....|.....|#####|.....|#####|.....|.....|.....",  // =
    ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....",  // >
    ".###.|#...#|....#|...#.|..#..|.....|..#..|.....",  // ?
    ".###.|#...#|#.###|#.#.#|#.###|#....|.####|.....",  // @
    "..#..|.#.#.|#...#|#...#|#####|#...#|#...#|.....",  // A
    "####.|#...#|#...#|####.|#...#|#...#|####.|.....",  // B
    ".###.|#...#|#....|#....|#....|#...#|.###.|.....",  // C
    "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....",  // D
    "#####|#....|#....|####.|#....|#....|#####|.....",  // E
    "#####|#....|#....|####.|#....|#....|#....|.....",  // F
    ".###.|#...#|#....|#.###|#...#|#...#|.####|.....",  // G
    "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....",  // H
    ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // I
    "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....",  // J
    "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....",  // K
    "#....|#....|#....|#....|#....|#....|#####|.....",  // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....",  // M
    "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....",  // N
    ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // O
    "####.|#...#|#...#|####.|#....|#....|#....|.....",  // P
    ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....",  // Q
    "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....",  // R
    ".####|#....|#....|.###.|....#|....#|####.|.....",  // S
    "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // T
    "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // U
    "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....",  // V
    "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....",  // W
    "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....",  // X
    "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..|.....",  // Y
    "#####|....#|...#.|..#..|.#...|#....|#####|.....",  // Z
    ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....",  // [
    ".....|#....|.#...|..#..|...#.|....#|.....|.....",  // backslash
    ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....",  // ]
    "..#..|.#.#.|#...#|.....|.....|.....|.....|.....",  // ^
    ".....|.....|.....|.....|.....|.....|.....|#####",  // _
    ".#...|..#..|...#.|.....|.....|.....|.....|.....",  // `
    ".....|.....|.###.|....#|.####|#...#|.####|.....",  // a
    "#....|#....|####.|#...#|#...#|#...#|####.|.....",  // b
    ".....|.....|.###.|#....|#....|#...#|.###.|.....",  // c
    "....#|....#|.####|#...#|#...#|#...#|.####|.....",  // d
    ".....|.....|.###.|#...#|#####|#....|.###.|.....",  // e
    "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....",  // f
    ".....|.....|.####|#...#|#...#|.####|....#|.###.",  // g
    "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....",  // h
    "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....",  // i
    "...#.|.....|..##.|...#.|...#.|...#.|#..#.|.##..",  // j
    "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....",  // k
    ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // l
    ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|#.#.#|.....",  // m
    ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....",  // n
    ".....|.....|.###.|#...#|#...#|#...#|.###.|.....",  // o
    ".....|.....|####.|#...#|#...#|####.|#....|#....",  // p
    ".....|.....|.####|#...#|#...#|.####|....#|....#",  // q
    ".....|.....|#.##.|##..#|#....|#....|#....|.....",  // r
    ".....|.....|.####|#....|.###.|....#|####.|.....",  // s
    ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....",  // t
    ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....",  // u
    ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....",  // v
    ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....",  // w
    ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....",  // x
    ".....|.....|#...#|#...#|#...#|.####|....#|.###.",  // y
    ".....|.....|#####|...#.|..#..|.#...|#####|.....",  // z
    "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....",  // {
    "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // |
    ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....",  // }
    ".....|.....|.#...|#.#.#|...#.|.....|.....|.....",  // ~
};

// where the installed Misaki font is looked for, in order
const char *const Misakipaths[] = {
    "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf",
    "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf",
    "/usr/local/share/fonts/misaki_gothic.ttf",
};

struct Misaki {
  bool tried;  // the face is looked for once; a missing font stays missing
  FT_Library lib;
  FT_Face face;
  iconv_t cd;
};
Misaki mk;

bool misakiopen() {
  if (mk.tried) return mk.face != nullptr;
  mk.tried = true;
  mk.cd = (iconv_t)-1;
  if (FT_Init_FreeType(&mk.lib)) {
    mk.lib = nullptr;
    return false;
  }
  for (const char *path : Misakipaths)
    if (!FT_New_Face(mk.lib, path, 0, &mk.face)) break;
  if (mk.face && FT_Set_Pixel_Sizes(mk.face, 0, 8)) {
    FT_Done_Face(mk.face);
    mk.face = nullptr;
  }
  if (mk.face) mk.cd = iconv_open("UTF-32LE", "CP932");
  if (mk.cd == (iconv_t)-1 && mk.face) {
    FT_Done_Face(mk.face);
    mk.face = nullptr;
  }
  return mk.face != nullptr;
}

// the Unicode code point of a Shift-JIS pair, 0 when it is none
uint32_t sjisunicode(uint8_t lead, uint8_t trail) {
  char in[2] = {(char)lead, (char)trail};
  unsigned char out[8];
  char *ip = in, *op = (char *)out;
  size_t il = 2, ol = sizeof out;
  iconv(mk.cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(mk.cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || ol != 4) return 0;
  return (uint32_t)out[0] | (uint32_t)out[1] << 8 | (uint32_t)out[2] << 16 | (uint32_t)out[3] << 24;
}

}  // namespace

bool fontascii(uint8_t c, FontGlyph rows) {
  if (c < 0x20 || c > 0x7E) return false;
  const char *art = Fontart[c - 0x20];
  for (int r = 0; r < 8; r++) {
    rows[r] = 0;
    for (int col = 0; col < 5; col++)
      if (art[r * 6 + col] == '#') rows[r] |= (uint8_t)(0x40 >> col);
  }
  return true;
}

void fontbox(FontGlyph rows) {
  rows[0] = rows[7] = 0xFF;
  for (int r = 1; r < 7; r++) rows[r] = 0x81;
}

bool fontkanji(uint8_t lead, uint8_t trail, FontGlyph rows) {
  if (!sjislead(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  if (!misakiopen()) return false;
  uint32_t code = sjisunicode(lead, trail);
  if (!code) return false;
  FT_UInt index = FT_Get_Char_Index(mk.face, code);
  if (!index || FT_Load_Glyph(mk.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
    return false;
  const FT_GlyphSlot g = mk.face->glyph;
  const FT_Bitmap &b = g->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.pitch < 0) return false;
  // the glyph's rows counted from the cell's top: the baseline lies the
  // face's ascent below it
  int top = (int)(mk.face->size->metrics.ascender >> 6) - g->bitmap_top;
  memset(rows, 0, 8);
  for (unsigned r = 0; r < b.rows; r++)
    for (unsigned c = 0; c < b.width; c++) {
      if (!(b.buffer[r * (unsigned)b.pitch + c / 8] & (0x80 >> (c % 8)))) continue;
      int y = top + (int)r, x = g->bitmap_left + (int)c;
      if (y >= 0 && y < 8 && x >= 0 && x < 8) rows[y] |= (uint8_t)(0x80 >> x);
    }
  return true;
}

int fontglyph(const uint8_t *text, int len, FontGlyph rows) {
  if (fontascii(text[0], rows)) return 1;
  if (len >= 2 && sjislead(text[0]) && fontkanji(text[0], text[1], rows)) return 2;
  fontbox(rows);
  // a pair the font can't draw is still one character
  bool pair = len >= 2 && sjislead(text[0]) && text[1] >= 0x40 && text[1] != 0x7F && text[1] <= 0xFC;
  return pair ? 2 : 1;
}

void fontend() {
  if (mk.cd != (iconv_t)-1 && mk.tried) iconv_close(mk.cd);
  if (mk.face) FT_Done_Face(mk.face);
  if (mk.lib) FT_Done_FreeType(mk.lib);
  mk = Misaki{};
}
