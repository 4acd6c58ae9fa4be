// sdl.cpp - SDL2 found with dlopen by its run-time name. SDL pulls in some
// fifty libraries (sound servers, X11, Wayland); loading them only for a
// window or a beep keeps the start of every other run at a few ms.
#include "devices/sdl.h"

#include <dlfcn.h>

SdlLib Sdl;

namespace {

enum { UNTRIED, LOADED, MISSING };
int State = UNTRIED;

bool resolve(void *lib) {
  bool all = true;
#define SDLSYM(name)                                                           \
  Sdl.name = reinterpret_cast<decltype(Sdl.name)>(dlsym(lib, "SDL_" #name)); \
  all = all && Sdl.name;
  SDLFUNCS(SDLSYM)
#undef SDLSYM
  return all;
}

}  // namespace

bool sdlload() {
  if (State == UNTRIED) {
    // never closed: SDL's threads and callbacks may outlive any one user
    void *lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    State = lib && resolve(lib) ? LOADED : MISSING;
  }
  return State == LOADED;
}

bool sdlloaded() { return State == LOADED; }

namespace {
// ALSA's reports (a machine without a sound card gets eight lines of them
// when SDL looks for one) go nowhere: no device is a silent beep
void alsaquiet(const char *, int, const char *, int, const char *, ...) {}
}  // namespace

void sdlquietaudio() {
  static bool done;
  if (done) return;
  done = true;
  // the same library SDL loads later: the handler set here is the one it meets
  void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
  using Setter = int (*)(Handler);
  auto set = reinterpret_cast<Setter>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(alsaquiet);
}
