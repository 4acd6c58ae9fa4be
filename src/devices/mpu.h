// mpu.h - the MIDI interface, an MPU-401-compatible interface in UART mode:
// a status/command port and a data port, and what is connected behind them.
#pragma once

#include <cstdint>

// status bits and the acknowledge byte
enum : uint8_t { MPUBUSY = 0x40, MPUEMPTY = 0x80, MPUACK = 0xFE };

// The status port: MPUBUSY while the last data byte has not gone out yet,
// MPUEMPTY while there is nothing to read from the data port.
uint8_t mpustatus();
// The command port. In UART mode the interface answers every command with
// an acknowledge itself; commands go no further.
void mpucommand(uint8_t c);
// The data port read: the acknowledge after a command, else 0xFF.
uint8_t mpuread();
// The data port write: the byte goes to the output TAV_MIDI names and to
// the recording TAV_MIDI_FILE names (with neither, it is dropped).
void mpuwrite(uint8_t d);
// Shutdown: closes the output, writes the recording, forgets every setting
// (the environment is read again on the next use).
void mpuend();
