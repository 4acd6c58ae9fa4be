// sdl.h - SDL2, loaded the first time a window or a sound needs it, so that
// starting the interpreter does not load SDL and the libraries behind it.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

// the SDL functions the devices call, by their names without "SDL_"
#define SDLFUNCS(X)                                                                   \
  X(SetHint) X(WasInit) X(InitSubSystem) X(QuitSubSystem) X(Quit) X(GetTicks64)       \
  X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(LockAudioDevice)       \
  X(UnlockAudioDevice) X(CreateWindow) X(DestroyWindow) X(GetWindowID)                \
  X(GetWindowWMInfo) X(CreateRenderer) X(DestroyRenderer) X(RenderClear)              \
  X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture) X(LockTexture)    \
  X(UnlockTexture) X(PollEvent) X(GetMouseState) X(WarpMouseInWindow) X(ShowCursor)

struct SdlLib {
#define SDLFIELD(name) decltype(&::SDL_##name) name;
  SDLFUNCS(SDLFIELD)
#undef SDLFIELD
};

// Valid after sdlload has returned true.
extern SdlLib Sdl;

// Loads the library once; true when it and every function were found.
// Later calls answer at once with the first call's outcome.
bool sdlload();
// True when a sdlload succeeded: SDL may hold state that needs closing.
bool sdlloaded();
// Keeps the sound libraries under SDL from writing their own reports to
// standard error; called before the audio is first opened.
void sdlquietaudio();
