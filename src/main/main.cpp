// main.cpp - the program: the command line, the language, the console, then
// the interpreter on its own large stack; exits with the code it ends with.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/report.h"
#include "host/console.h"
#include "host/source.h"
#include "main/bigstack.h"
#include "main/cmdline.h"
#include "main/inter.h"

namespace {

const char usage[] =
    "usage: tav [options] [file ...] [-- argument ...]\n"
    "       tav [options] --script [file ...] [-- argument ...]   (no file, or -: standard input)\n"
    "       tav [options] --eval TEXT [--eval TEXT ...]\n"
    "       tav [options] script.tav [argument ...]   (its first line starting with #!)\n"
    "Runs each file silently, then reads expressions at the TAV prompt.\n"
    "(bye) or the end of input ends tav; (bye n) exits with code n.\n"
    "With --script or --eval tav ends after the files and texts instead of\n"
    "showing the prompt; --eval prints each result on a line of its own.\n"
    "A file whose first line starts with #! runs the same way, and every argument\n"
    "after it, as every one after --, is the script's, given by (argv); otherwise\n"
    "each file named runs in turn. In these runs the exit code is bye's, else 1\n"
    "when an error was reported, else 0; Ctrl-C ends them with 130.\n"
    "\n"
    "options (the letter in either case, the value right after it):\n"
    "  -Cn     pairs in the cell area (default 7000, at most 67108864)\n"
    "  -En     bytes in each half of the string area (default 20000, at most 134217727)\n"
    "  -Hn     slots in the hash table of names (default 3000, at most 134217727)\n"
    "  -Mname  manual file (default TAV.DOC)\n"
    "  -Nn     string numbers (default 4000, at most 134217727)\n"
    "  -Pn     pen records (default 4)\n"
    "  -Qn     MIDI queue records (default 4)\n"
    "  -Tcmd   editor command, one word (default $VISUAL, else $EDITOR, else EDLIN;\n"
    "          an editor with flags goes in VISUAL or EDITOR)\n"
    "  -Xn     XLT file slots (default 4)\n"
    "  --script FILE ...  run the files, then end\n"
    "  --eval TEXT        evaluate the one TEXT and print each result, then end\n"
    "  --                 the arguments after it are the script's, not files\n"
    "  --lang ja|en       the language of messages (Japanese or English)\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Messages are in English unless the locale is Japanese (LC_ALL, LC_MESSAGES\n"
    "or LANG starting with ja); --lang or TAV_LANG chooses, and\n"
    "(chesta 'Errmid 0) or (chesta 'Errmid 1) switches to Japanese or English.\n"
    "\n"
    "Up to 8191 pairs, locations and list indices are 16-bit, as on the original\n"
    "machine; beyond, they are read in full. Big areas use memory only as filled.\n"
    "\n"
    "environment:\n"
    "  TAV_OPTIONS  options read before the command line's, e.g. \"-C1000000 -N100000\"\n"
    "  TAV_LANG     ja or en: the language of messages, unless --lang is given\n"
    "  TAV_SOURCE   auto (default), sjis or utf-8: the code of source files;\n"
    "               auto takes a file that is UTF-8 as UTF-8, others as Shift-JIS\n"
    "  TAV_CONSOLE  utf-8, sjis or auto (default): the terminal's encoding\n"
    "  TAV_AUX      device or file behind handle 3, AUX (default /dev/null)\n"
    "  TAV_PRN      file behind handle 4, PRN (default /dev/null)\n"
    "  TZ           time zone of timef and timev (unset: UTC+9); time is UTC\n"
    "  SHELL        shell started by (shell) (default /bin/sh)\n"
    "  VISUAL, EDITOR  the editor of (ed) when -T is not given\n"
    "  TAV_SCREEN   PNG file the graphics screen is saved to when it closes\n"
    "  TAV_DISPLAY  none: draw without a window (no mouse)\n"
    "  TAV_SCALE    whole pixels per screen pixel in the window (default 2)\n"
    "  TAV_PORT1    serial device of port 1 (default /dev/ttyS0)\n"
    "  TAV_PORT2    serial device of port 2 (port 2 exists only when set)\n"
    "  TAV_PORT3    serial device of port 3 (port 3 exists only when set)\n"
    "  TAV_MIDI     MIDI device, FIFO or file the MIDI data bytes go to\n"
    "  TAV_MIDI_FILE  Standard MIDI File the MIDI output is recorded to\n";

// everything after the command line is sorted; the exit code
int run(const Cmdline &c) {
  if (c.help) {
    fputs(usage, stdout);
    return 0;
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
  if (c.version) {
    printf("tav %s\n%s\n", TAV_VERSION, Tavversion);
    return 0;
  }
  int lang = cmdlanguage(c.lang);
  if (lang < 0 || srcini()) return 1;
  Errmid = static_cast<int16_t>(lang);
  if (conini()) return 1;
  Errstream = Conrep;
  Lftstd = LftStd{{Coninp, Conout, Conerr, Conaux, Conprn}};
  int code = bigstackrun(intermain, c);
  conend();
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  Cmdline c;
  // A usage error gives 2, which becomes the exit code without run being entered.
  int code = cmdparse(argc, argv, &c);
  if (code)
    fprintf(stderr, "%s\nusage: tav [options] [file ...]; tav --help tells more\n", c.error);
  else
    code = run(c);
  // Reached on both paths, and only after run is over: the argv and steps handed to the
  // interpreter lie in the block this gives back.
  cmdfree(&c);
  return code;
}
