// png.h - pictures of the screen as PNG files: the framebuffer written as
// a palette image, and any PNG read back as 0xRRGGBB pixels.
#pragma once

#include <cstdint>

// Writes w x h colour numbers (row by row from the top) as an 8-bit palette
// PNG of the colours of palette (0xRRGGBB, colours entries). False when the
// file can't be written.
bool pngsave(const char *path, const uint8_t *pixels, int w, int h, const uint32_t *palette,
             int colours);
// Reads a PNG of at most maxpixels pixels into rgb as 0xRRGGBB, row by row
// from the top, and gives its size. False when the file is missing, is no
// PNG, or is larger.
bool pngload(const char *path, uint32_t *rgb, int32_t maxpixels, int *w, int *h);
