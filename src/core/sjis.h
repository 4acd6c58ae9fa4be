// sjis.h - Shift-JIS helpers shared by every layer: the test for the first
// byte of a two-byte character, the converters to and from UTF-8.
#pragma once

#include <iconv.h>

#include <cstdint>

// the first byte of a two-byte character: 0x81 to 0x9F or 0xE0 to 0xFC
inline bool sjislead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The converters between Shift-JIS (as CP932) and UTF-8, opened on first use
// and kept for the whole run; SJISNOCONV when the C library has none.
const iconv_t SJISNOCONV = reinterpret_cast<iconv_t>(-1);
iconv_t sjistoutf8();
iconv_t sjisfromutf8();
