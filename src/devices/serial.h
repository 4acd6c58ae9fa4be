// serial.h - the serial channels behind ports 1 to 3: termios on the device
// named by TAV_PORT1 to TAV_PORT3, polled without ever blocking.
#pragma once

#include <cstdint>

#include "devices/ports.h"

// Channel 0 is the main channel (port 1, TAV_PORT1, /dev/ttyS0 when unset);
// channels 1 and 2 are the extension channels (ports 2 and 3), which exist
// only when TAV_PORT2 / TAV_PORT3 name a device.
enum { SERCHANNELS = 3 };

// Status bits of serget: a byte was taken, data set ready was on when it
// arrived.
enum { SERBYTE = 0x01, SERDSR = 0x80 };

// Opens a channel with the settings, or sets them again in place when it is
// open already (its unread bytes stay). 0 on success; nonzero when the
// channel does not exist or can't be opened, a code is out of range, the
// buffers are missing or too small, or the line can't take the settings
// (1.5 stop bits; RTS/CTS on an extension channel). A failed call leaves
// the channel as it was.
int seropen(int ch, const PortConfig *cfg);
// Gives the line back with the settings it had before the first open.
void serclose(int ch);
bool serisopen(int ch);
// 0 when the byte was queued; nonzero when the line's output buffer is full
// or the channel is closed (the byte is dropped).
int serput(int ch, uint8_t byte);
// 0 when no byte is waiting; otherwise SERBYTE, with SERDSR when data set
// ready was on, and the oldest byte in *byte.
int serget(int ch, uint8_t *byte);
// The device path of a channel (from the environment), nullptr when the
// channel does not exist.
const char *serpath(int ch);
