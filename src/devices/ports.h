// ports.h - the numbered ports: the console (port 0) and the serial lines
// (ports 1 to 3) with their settings, buffers and open flags.
#pragma once

#include <cstdint>

enum { PRTCOUNT = 4, PRTBUFSIZE = 256 };

// The settings of one serial port, kept between calls. The codes are those
// portopen translates to: speed 2 to 7 (300 to 9600 bit/s), data bits 2 = 7
// and 3 = 8, stop bits 0 = 1, 1 = 1.5, 2 = 2, parity 0 none, 1 even, 2 odd,
// flow 0 none, 1 XON/XOFF, 2 RTS/CTS.
struct PortConfig {
  int16_t speed;
  uint8_t data;
  uint8_t stop;
  uint8_t parity;
  uint8_t flow;
  int16_t rxsize;
  uint8_t *rxbuf;
  int16_t txsize;
  uint8_t *txbuf;
};

// Opens serial port 1 to 3 with the settings of its PortConfig, or sets
// them again on a port already open: 1 when the port is open afterwards,
// else 0 (the port is then closed).
int prtopen(int port);
// Closes every open serial port; the console port stays open.
void prtclose();
// The settings of port 1 to 3, for the tests.
const PortConfig *prtconfig(int port);
