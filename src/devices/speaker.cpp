// speaker.cpp - the tone is made in SDL's audio callback: a square wave
// that flips each time its phase passes the sample rate (so its frequency
// is exact on average), for a set number of samples, so that the sound
// lasts the length asked whatever the scheduling.
#include "devices/speaker.h"


#include <cstdlib>
#include <ctime>

#include "devices/sdl.h"

namespace {

SDL_AudioDeviceID Dev;
bool Tried;  // the device was asked for since the last spkend

// Shared with the callback, which runs on SDL's audio thread and holds the
// device's lock meanwhile: twice the tone's pitch (0: silence) and the
// samples it has left.
uint32_t Step;
uint32_t Left;
uint32_t Phase;
int16_t Level = SPKLEVEL;

void SDLCALL fill(void *, Uint8 *stream, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(stream);
  int n = len / static_cast<int>(sizeof(int16_t));
  for (int i = 0; i < n; ++i) {
    if (Left == 0) {
      out[i] = 0;
      continue;
    }
    --Left;
    if (Step == 0) {
      out[i] = 0;
      continue;
    }
    Phase += Step;
    if (Phase >= SPKRATE) {
      Phase -= SPKRATE;
      Level = static_cast<int16_t>(-Level);
    }
    out[i] = Level;
  }
}

bool devopen() {
  if (!sdlload()) return false;  // no SDL: the beep is silent, and still waits
  // another module's SDL_Quit closes the device under us: open it again
  if (Dev && !Sdl.WasInit(SDL_INIT_AUDIO)) {
    Dev = 0;
    Tried = false;
  }
  if (Dev) return true;
  if (Tried) return false;
  Tried = true;
  sdlquietaudio();
  if (Sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want = {};
  want.freq = SPKRATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = fill;
  SDL_AudioSpec have;
  Dev = Sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!Dev) {
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Sdl.PauseAudioDevice(Dev, 0);
  static bool hooked;
  if (!hooked) hooked = atexit(spkend) == 0;
  return true;
}

// A tone whose time is up may still be short of its last samples when the
// audio thread runs late: they are let out (for at most 250 ms), so the
// last beep before the end is heard whole.
void drain() {
  for (int i = 0; i < 50; ++i) {
    Sdl.LockAudioDevice(Dev);
    uint32_t left = Left;
    Sdl.UnlockAudioDevice(Dev);
    if (left == 0) return;
    timespec t = {0, 5'000'000};
    nanosleep(&t, nullptr);
  }
}

}  // namespace

bool spkon(uint16_t hz, uint16_t ms) {
  if (!devopen()) return false;
  uint32_t step = hz > SPKRATE / 2 ? 0 : 2u * hz;
  uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(ms) * SPKRATE + 500) / 1000);
  Sdl.LockAudioDevice(Dev);
  Phase = 0;
  Step = step;
  Left = count;
  Sdl.UnlockAudioDevice(Dev);
  return true;
}

void spkoff() {
  if (!Dev) return;
  Sdl.LockAudioDevice(Dev);
  Left = 0;
  Sdl.UnlockAudioDevice(Dev);
}

void spkend() {
  if (!sdlloaded()) return;  // nothing of SDL was ever started
  if (Dev && Sdl.WasInit(SDL_INIT_AUDIO)) drain();
  if (Dev && Sdl.WasInit(SDL_INIT_AUDIO)) {
    Sdl.CloseAudioDevice(Dev);
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
  }
  // SDL keeps per-thread state (its error text) that only SDL_Quit on this
  // thread gives back; it is ours to call once no other part uses SDL
  if (Tried && Sdl.WasInit(SDL_INIT_EVERYTHING) == 0) Sdl.Quit();
  Dev = 0;
  Tried = false;
}
