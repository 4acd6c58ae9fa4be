// ports.h - the numbered ports: the console (port 0) and the serial lines
// (ports 1 to 3) with their settings and open flags.
#pragma once

// Closes every open serial port; the console port stays open.
void prtclose();
