// main.cpp - the program: --help and --version, the console, then the
// interpreter on its own large stack; exits with the code it ends with.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "../core/files.h"
#include "../core/report.h"
#include "console.h"
#include "inter.h"

static const char usage[] =
    "usage: tav [options] [file ...]\n"
    "Runs each file silently, then reads expressions at the TAV prompt.\n"
    "(bye) or the end of input ends tav; (bye n) exits with code n.\n"
    "\n"
    "options (the letter in either case, the value right after it):\n"
    "  -Cn     pairs in the cell area (default 7000, at most 8191)\n"
    "  -En     bytes in each half of the string area (default 20000)\n"
    "  -Hn     slots in the hash table of names (default 3000)\n"
    "  -Mname  manual file (default TAV.DOC)\n"
    "  -Nn     string numbers (default 4000)\n"
    "  -Pn     pen records (default 4)\n"
    "  -Qn     MIDI queue records (default 4)\n"
    "  -Tcmd   editor command (default EDLIN; try -T\"$EDITOR\")\n"
    "  -Xn     XLT file slots (default 4)\n"
    "  --help     this text\n"
    "  --version  the version text\n"
    "\n"
    "environment:\n"
    "  TAV_CONSOLE  utf-8, sjis or auto (default): the terminal's encoding\n"
    "  TAV_AUX      device or file behind handle 3, AUX (default /dev/null)\n"
    "  TAV_PRN      file behind handle 4, PRN (default /dev/null)\n"
    "  TZ           time zone of time, timef, timev (unset: UTC+9)\n"
    "  SHELL        shell started by (shell) (default /bin/sh)\n"
    "  TAV_SCREEN   PNG file the graphics screen is saved to when it closes\n"
    "  TAV_DISPLAY  none: draw without a window (no mouse)\n"
    "  TAV_SCALE    whole pixels per screen pixel in the window (default 2)\n"
    "  TAV_PORT1    serial device of port 1 (default /dev/ttyS0)\n"
    "  TAV_PORT2    serial device of port 2 (port 2 exists only when set)\n"
    "  TAV_PORT3    serial device of port 3 (port 3 exists only when set)\n"
    "  TAV_MIDI     MIDI device, FIFO or file the MIDI data bytes go to\n"
    "  TAV_MIDI_FILE  Standard MIDI File the MIDI output is recorded to\n";

int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--help")) {
      fputs(usage, stdout);
      return 0;
    }
    if (!strcmp(argv[i], "--version")) {
      printf("%s\n", Tavversion);
      return 0;
    }
  }
  // a closed standard descriptor would be taken by the next file opened
  // (TAV_AUX, TAV_PRN), which would then receive the console's output
  for (int fd = 0; fd < 3; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int n = open("/dev/null", O_RDWR);
      if (n >= 0 && n != fd) {
        dup2(n, fd);
        close(n);
      }
    }
  // past a file-size limit a write fails with EFBIG and is reported like
  // any failed write, instead of the signal ending the interpreter
  signal(SIGXFSZ, SIG_IGN);
  if (conini()) return 1;
  Errstream = Conrep;
  Lftstd = LftStd{{Coninp, Conout, Conerr, Conaux, Conprn}};
  int code = interrun(argc, argv);
  conend();
  return code;
}
