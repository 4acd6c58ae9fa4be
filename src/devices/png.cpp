// png.cpp - PNG files through libpng's simplified interface, which reports
// failures as return values instead of jumping out of the caller.
#include "png.h"

#include <png.h>

#include <cstring>

bool pngsave(const char *path, const uint8_t *pixels, int w, int h, const uint32_t *palette,
             int colours) {
  if (w <= 0 || h <= 0 || colours < 1 || colours > 256) return false;
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)w;
  img.height = (png_uint_32)h;
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = (png_uint_32)colours;
  uint8_t map[256 * 3];
  for (int i = 0; i < colours; i++) {
    map[i * 3] = (uint8_t)(palette[i] >> 16);
    map[i * 3 + 1] = (uint8_t)(palette[i] >> 8);
    map[i * 3 + 2] = (uint8_t)palette[i];
  }
  bool ok = png_image_write_to_file(&img, path, 0, pixels, w, map) != 0;
  png_image_free(&img);
  return ok;
}

bool pngload(const char *path, uint32_t *rgb, int32_t maxpixels, int *w, int *h) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) return false;
  int64_t n = (int64_t)img.width * img.height;
  if (n <= 0 || n > maxpixels) {
    png_image_free(&img);
    return false;
  }
  // RGBA words in memory order R, G, B, A; the alpha byte is dropped below
  img.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&img, nullptr, rgb, 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  const uint8_t *b = (const uint8_t *)rgb;
  for (int64_t i = 0; i < n; i++) {
    uint32_t r = b[i * 4], g = b[i * 4 + 1], bl = b[i * 4 + 2];
    rgb[i] = r << 16 | g << 8 | bl;
  }
  *w = (int)img.width;
  *h = (int)img.height;
  return true;
}
