// png.cpp - PNG files through libpng's simplified interface, which reports
// failures as return values instead of jumping out of the caller.
#include "devices/png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/filesave.h"

namespace {

bool pngstdio(png_image *img, FILE *f, const uint8_t *pixels, const uint8_t *map) {
  bool ok = png_image_write_to_stdio(img, f, 0, pixels, img->width, map) != 0;
  return fflush(f) == 0 && ok;
}

struct PngWrite {
  png_image *img;
  const uint8_t *pixels, *map;
};

bool pngwrite(FILE *f, void *data) {
  const PngWrite *w = static_cast<const PngWrite *>(data);
  return pngstdio(w->img, f, w->pixels, w->map);
}

// A file is written whole beside itself and then put in its place, so a
// write that fails (a full disk, a file-size limit) leaves the old
// picture, never a picture cut short.
bool pngput(const char *path, png_image *img, const uint8_t *pixels, const uint8_t *map) {
  PngWrite w{img, pixels, map};
  return filesave(path, 0, pngwrite, &w) == SAVEDONE;
}

}  // namespace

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
  bool ok = pngput(path, &img, pixels, map);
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
