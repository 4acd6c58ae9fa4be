// console.h - the Linux console under the interpreter: Shift-JIS inside,
// UTF-8 or Shift-JIS at the terminal, line editing, DOS text files.
#pragma once

#include <cstddef>
#include <cstdio>

// How the terminal's bytes relate to the interpreter's Shift-JIS.
enum ConMode { CONSJIS, CONUTF8 };

// Reads TAV_CONSOLE ("utf-8", "sjis" or "auto", the default: utf-8 when the
// locale's character set is UTF-8, else sjis) and makes the console streams.
// Returns 0, or -1 with a message on stderr when TAV_CONSOLE is not understood.
int conini();
// Flushes every console stream, saves the line editor's history and gives
// the terminal back as it was found. Safe to call more than once.
void conend();
ConMode conmode();

// The standard streams of the open-file table. Reading Coninp reads console
// lines (through the line editor when standard input is a terminal), turned
// into Shift-JIS; Conout and Conerr turn Shift-JIS into the terminal's code.
// Conrep writes to standard error like Conerr but is never handed to a
// program, so reports still reach the user after a program closes handle 2.
// Conaux and Conprn stand for the serial line and the printer: the device or
// file named by TAV_AUX / TAV_PRN, else /dev/null.
extern FILE *Coninp;
extern FILE *Conout;
extern FILE *Conerr;
extern FILE *Conrep;
extern FILE *Conaux;
extern FILE *Conprn;

// True when console lines come through the line editor (standard input and
// output are a terminal and the console is UTF-8; a Shift-JIS terminal is
// read with plain reads). The prompt is then shown by the editor: hand it
// over with conprompt before the read instead of writing it to Conout.
bool conedit();
// The prompt (Shift-JIS bytes, may hold a leading newline and escape
// sequences) for the next line the line editor reads.
void conprompt(const char *bytes, size_t len);
// Shows the prompt for the next line of in: handed to the line editor (out
// flushed first) when in is the console and its lines come through the
// editor, else written to out as it is and flushed.
void conask(FILE *in, FILE *out, const char *bytes, size_t len);
// The reader is about to read a line of fp that continues an expression
// still open. When fp is the console and its lines come through the line
// editor, the editor shows the continuation prompt "  ... " for that line,
// and the line joins the history entry of the lines before it.
void conmore(FILE *fp);
// True after a console read was cut short by the interrupt flag; reading
// Coninp then reports an error. conclear makes the stream readable again.
bool coninterrupted();
void conclear();
// The error of the last console read that failed (standard input a
// directory, or open for writing only), 0 when none did; such a read
// counts as the end of the input.
int conreaderr();
// The first error met writing standard output (0: none). It raises the
// interrupt flag with Intend set, so the interpreter ends: quietly for a
// broken pipe (SIGPIPE), with a report for any other error (INTOUTPUT).
int conouterr();

// Opens a source file as DOS text mode did: a CR LF pair reads as one LF and
// a 0x1A byte ends the file. The name is tried as given and, when no such
// file exists, as the one file of that directory whose name equals it
// ignoring ASCII case. Read-only; nullptr when it can't be opened.
FILE *condosopen(const char *name);
// The same rules over a stream already open (standard input, a text in
// memory); closing the result closes it. nullptr when no record is free.
FILE *condosfile(FILE *under);
// The case-insensitive name rule alone: writes the name to open into out.
// Returns 0 when the name exists as given or exactly one file matches it
// ignoring case, -1 otherwise (out then holds the name as given). A name
// that does not fit is cut to outsize - 1 bytes and also returns -1.
int conresolve(const char *name, char *out, size_t outsize);

// Conversions; bytes that do not convert pass unchanged. They return the
// number of bytes written to out (at most outsize).
size_t consjistoutf8(const char *in, size_t n, char *out, size_t outsize);
size_t conutf8tosjis(const char *in, size_t n, char *out, size_t outsize);
// A text from outside (the command line, the environment) into out, NUL
// ended and cut to fit: converted from a UTF-8 terminal's code, else as it is.
void conoutside(const char *text, char *out, size_t outsize);
// One UTF-8 character of the n bytes at p: the bytes it takes, or 0 when
// they are a good but unfinished start. *code is the character, or -1 for
// a byte that starts no UTF-8 character (one byte taken).
size_t conutf8char(const char *p, size_t n, long *code);

// The console's converting streams on any descriptor (used by the tests):
// conopenout writes Shift-JIS as UTF-8, unbuffered, pending lead byte and
// all; conopenin reads UTF-8 as Shift-JIS with plain reads that give up on
// the interrupt flag. Closing either leaves the descriptor open.
FILE *conopenout(int fd);
FILE *conopenin(int fd);

// Hands the terminal to a child process (a shell command, the editor):
// every console stream is flushed and the terminal's settings are kept.
// conreclaim puts those settings back after the child has ended, whatever
// mode it left the terminal in, so the line editor finds it as it was.
void conhandover();
void conreclaim();

// Called every few milliseconds while a console read waits for input, so a
// window can be redrawn and its events taken while the prompt waits.
// nullptr (the default) when nothing needs it.
extern void (*Conidle)();

// Direct console input and output, the console's port. conrawon puts a
// terminal on standard input into raw mode (no line editing, no echo, the
// Return key as CR; Ctrl-C still interrupts) and conrawoff gives it back as
// it was, also at exit if a caller never does.
void conrawon();
void conrawoff();
// One byte of direct console input without waiting: bytes the console has
// already read ahead come first (in the interpreter's Shift-JIS). -1 when
// no byte is waiting, -2 when the input has ended.
int conkey();
// Writes bytes straight to the console, converted as Conout converts them,
// and flushes them.
void conputraw(const char *bytes, size_t n);
