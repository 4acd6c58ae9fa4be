// sjis.h - Shift-JIS helpers shared by every layer: the test for the first
// byte of a two-byte character.
#pragma once

#include <cstdint>

// the first byte of a two-byte character: 0x81 to 0x9F or 0xE0 to 0xFC
inline bool sjislead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
