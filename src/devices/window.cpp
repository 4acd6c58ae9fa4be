// window.cpp - the framebuffer in an SDL window, scaled by a whole factor,
// and the mouse read from that window.
#include "devices/window.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "host/console.h"
#include "devices/pen.h"
#include "devices/sdl.h"

namespace {

enum { REDRAWMS = 16 };

struct Win {
  SDL_Window *window;
  SDL_Renderer *renderer;
  SDL_Texture *texture;
  int scale;
  uint64_t drawn;  // SDL ticks of the last redraw
  bool dirty;      // the texture or the window no longer shows the picture
  bool closing;    // asked to close by the desktop; handled after the events
  bool inend;      // penend is running on behalf of a close request
};

Win W;
// The last picture handed over, so the window can be redrawn at any time.
uint8_t Pixels[WINW * WINH];
uint32_t Palette[WINCOLOURS];

// Draws the held picture now: colours into the texture, texture to window.
void redraw() {
  void *out;
  int pitch;
  if (Sdl.LockTexture(W.texture, nullptr, &out, &pitch) == 0) {
    for (int y = 0; y < WINH; ++y) {
      uint32_t *row = (uint32_t *)((uint8_t *)out + (size_t)y * (size_t)pitch);
      const uint8_t *in = Pixels + (size_t)y * WINW;
      for (int x = 0; x < WINW; ++x) row[x] = 0xff000000u | Palette[in[x] % WINCOLOURS];
    }
    Sdl.UnlockTexture(W.texture);
  }
  Sdl.RenderClear(W.renderer);
  Sdl.RenderCopy(W.renderer, W.texture, nullptr, nullptr);
  Sdl.RenderPresent(W.renderer);
  W.drawn = Sdl.GetTicks64();
  W.dirty = false;
}

void redrawdue() {
  if (W.dirty && Sdl.GetTicks64() - W.drawn >= REDRAWMS) redraw();
}

// Empties the event queue: every pending event is taken so the desktop sees
// the program answering, and the queue never fills while nothing reads it.
void takeevents() {
  SDL_Event e;
  while (W.window && Sdl.PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      W.closing = true;
    } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == Sdl.GetWindowID(W.window)) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: W.closing = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: W.dirty = true; break;
        default: break;
      }
    } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
      W.dirty = true;
    }
  }
}

// Acts on a close request from the desktop: the screen closes as penclear
// closes it, and penend closes the window. True when the window went away.
bool closeasked() {
  if (!W.closing || W.inend) return false;
  W.closing = false;
  W.inend = true;
  penend();
  W.inend = false;
  winclose();  // in case the screen was not open and penend left it
  return true;
}

// Takes the events and acts on them; false when the window was closed.
bool service() {
  takeevents();
  return !closeasked();
}

// libX11 1.8 reads a WM_NAME of type UTF8_STRING (what SDL stores) as no
// name at all, so tools that find windows by title miss ours. The title is
// plain ASCII: stored again as a STRING it reads the same everywhere. SDL
// has loaded libX11 already; nothing new is loaded for this.
void plaintitle() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Sdl.GetWindowWMInfo(W.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  auto store = (int (*)(Display *, Window, const char *))dlsym(x11, "XStoreName");
  auto flush = (int (*)(Display *))dlsym(x11, "XFlush");
  if (store && flush) {
    store(info.info.x11.display, info.info.x11.window, "tav");
    flush(info.info.x11.display);
  }
  dlclose(x11);
}

bool makewindow(int scale) {
  W.window = Sdl.CreateWindow("tav", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              WINW * scale, WINH * scale, 0);
  if (!W.window) return false;
  W.renderer = Sdl.CreateRenderer(W.window, -1, 0);
  if (!W.renderer) W.renderer = Sdl.CreateRenderer(W.window, -1, SDL_RENDERER_SOFTWARE);
  if (!W.renderer) return false;
  plaintitle();  // after the renderer, which may have made the window anew
  W.texture = Sdl.CreateTexture(W.renderer, SDL_PIXELFORMAT_ARGB8888,
                                SDL_TEXTUREACCESS_STREAMING, WINW, WINH);
  return W.texture != nullptr;
}

void destroy() {
  if (W.texture) Sdl.DestroyTexture(W.texture);
  if (W.renderer) Sdl.DestroyRenderer(W.renderer);
  if (W.window) Sdl.DestroyWindow(W.window);
  W.texture = nullptr;
  W.renderer = nullptr;
  W.window = nullptr;
}

}  // namespace

int winscale(const char *text) {
  if (!text || !*text) return WINSCALEDEFAULT;
  int n = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return WINSCALEDEFAULT;
    n = n * 10 + (*p - '0');
    if (n > WINSCALEMAX) return WINSCALEDEFAULT;
  }
  return n < WINSCALEMIN ? WINSCALEDEFAULT : n;
}

void winpixel(int wx, int wy, int scale, int *x, int *y) {
  if (scale < WINSCALEMIN) scale = WINSCALEMIN;
  int px = wx < 0 ? 0 : wx / scale;  // negative points clamp before dividing
  int py = wy < 0 ? 0 : wy / scale;
  *x = px >= WINW ? WINW - 1 : px;
  *y = py >= WINH ? WINH - 1 : py;
}

bool windisplayed() {
  const char *mode = getenv("TAV_DISPLAY");
  if (mode && strcmp(mode, "none") == 0) return false;
  const char *x11 = getenv("DISPLAY");
  const char *wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool winopen() {
  if (W.window) return true;
  if (!windisplayed() || !sdlload()) return false;
  // The interpreter keeps its own interrupt handler, and an interpreter
  // waiting at its prompt should not hold off the screen saver.
  Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Sdl.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  Sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A 640 x 400 picture needs no graphics card: drawn by SDL itself it is
  // the same on every display, a remote one too, and loads no GL driver.
  // SDL_RENDER_DRIVER in the environment still chooses another renderer.
  Sdl.SetHint(SDL_HINT_RENDER_DRIVER, "software");
  Sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only a desktop's display counts: SDL's offscreen driver would give an
  // invisible window that still claimed a mouse.
  Sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (Sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  W.scale = winscale(getenv("TAV_SCALE"));
  if (!makewindow(W.scale)) {
    destroy();
    Sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  memset(Pixels, 0, sizeof Pixels);
  memset(Palette, 0, sizeof Palette);
  W.closing = false;
  redraw();
  Conidle = winpump;
  return true;
}

void winclose() {
  if (!W.window) return;
  destroy();
  Sdl.QuitSubSystem(SDL_INIT_VIDEO);
  // Another module may still use SDL (the sound); only the last user quits.
  if (Sdl.WasInit(SDL_INIT_EVERYTHING) == 0) Sdl.Quit();
  W.closing = false;
  W.dirty = false;
  if (Conidle == winpump) Conidle = nullptr;
}

bool winisopen() { return W.window != nullptr; }

void winpresent(const uint8_t *pixels, const uint32_t *palette) {
  if (!W.window) return;
  memcpy(Pixels, pixels, sizeof Pixels);
  memcpy(Palette, palette, sizeof Palette);
  W.dirty = true;
  if (!service()) return;
  redrawdue();
}

void winpump() {
  if (!W.window || !service()) return;
  if (W.dirty) redraw();
}

bool winmouse(bool *left, bool *right, int *x, int *y) {
  if (!W.window || !service()) return false;
  redrawdue();
  int wx, wy;
  uint32_t buttons = Sdl.GetMouseState(&wx, &wy);
  *left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  *right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
  winpixel(wx, wy, W.scale, x, y);
  return true;
}

void winwarp(int x, int y) {
  if (!W.window) return;
  x = x < 0 ? 0 : x >= WINW ? WINW - 1 : x;
  y = y < 0 ? 0 : y >= WINH ? WINH - 1 : y;
  Sdl.WarpMouseInWindow(W.window, x * W.scale, y * W.scale);
  takeevents();  // the pointer's own motion, so the next query sees the new place
}

void wincursor(bool shown) {
  if (!W.window) return;
  Sdl.ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}
