// speaker.h - the speaker: a square wave at a pitch, through SDL audio
// opened on first use; without an audio device the tone is silent.
#pragma once

#include <cstdint>

// The sound the speaker makes: 16-bit signed samples, one channel.
enum { SPKRATE = 44100, SPKLEVEL = 6000 };

// Tone on at hz for at most ms milliseconds (it stops by itself after that
// many samples); a pitch of 0 or above half the sample rate is silent.
// False when there is no audio device.
bool spkon(uint16_t hz, uint16_t ms);
// Tone off at once.
void spkoff();
// Closes the audio device (and SDL, when nothing else uses it); the next
// tone opens it again. Called with the clock's stop at shutdown, on the
// interpreter's thread.
void spkend();

// beep's settings, kept between calls: the length in milliseconds (1000 at
// start-up) and the pitch in Hz (400).
extern uint16_t Beeplen;
extern uint16_t Beeppitch;
