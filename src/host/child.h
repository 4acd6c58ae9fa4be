// child.h - programs run on the terminal: the shell's commands, the editor,
// an interactive shell, each handed the terminal and waited for.
#pragma once

// Runs a program and waits for it: its exit code (128 and the signal when a
// signal ended it), -1 when it did not start
int chdrun(const char *path, char *const argv[]);
// a command line through /bin/sh -c, its text unchanged: as chdrun
int chdcommand(const char *line);
// the user's shell ($SHELL, else /bin/sh), interactive
void chdshell();
