// smf.h - the recording of the MIDI data bytes sent: raw bytes grouped into
// complete messages with their clock ticks, written as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <cstdio>

// Ticks per quarter note. With a tempo of one second a quarter, one tick is
// one 50 ms step of the interpreter clock.
enum { SMFDIVISION = 20, SMFTEMPO = 1000000, SMFSYSEX = 256 };

// A recording in progress. The track's events (without header, tempo and
// end) are appended to a scratch stream as each message completes.
struct SmfRecord {
  FILE *events;      // scratch stream of the track's events
  int32_t length;    // bytes written to it
  bool failed;       // a write to it failed: the track is incomplete
  bool started;      // a byte has been recorded (the clock is known)
  int32_t clock;     // the clock tick of the last byte
  int32_t now;       // track time of the last byte: ticks since the first
  int32_t written;   // track time of the last event written
  uint8_t status;    // running status (0x80-0xEF), or 0x00 for none
  uint8_t msg[3];    // the channel or system common message being collected
  int8_t have, need; // bytes of msg collected, and its length
  bool sysex;        // inside a system exclusive message
  bool continued;    // a packet of it has been written already
  int16_t syslen;
  uint8_t sysbuf[SMFSYSEX];
};

// A fresh recording into events (taken over; closed by smfclose).
void smfstart(SmfRecord *r, FILE *events);
// One data byte as the interface sent it, at a tick of the interpreter clock.
void smfbyte(SmfRecord *r, uint8_t b, int32_t tick);
// Writes the whole file: header, one track with the tempo, the events and
// the end of the track. False when the output failed.
bool smfwrite(SmfRecord *r, FILE *out);
// Closes the scratch stream.
void smfclose(SmfRecord *r);
