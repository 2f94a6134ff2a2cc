// The terminal front end: draws the text page on the terminal with curses and reads its
// keys as BIOS key codes. Code page 437 shows as Unicode in a UTF-8 locale and as curses
// line drawing and ASCII otherwise; the 16 PC colours with bit 7 as the blink bit.
#pragma once
#include <string>

#include "pc/bios/front_end.h"

// Whether TermStart can take this terminal: standard input and output are a terminal
// of a known type, at least 80x25. False with a message; nothing is sent to the terminal,
// so a program can check before it sets up anything else and refuse cleanly.
bool TermCheck(std::string* error);

// Takes over the terminal on standard input and output. False with a message, the
// terminal untouched, when there is no terminal or it is smaller than 80x25. While it is
// made smaller than 80x25 later, a notice stands for the page and typed keys are dropped;
// the page comes back as it was once the terminal is large enough. Once
// started the terminal is given back on every way out: TermRestore, exit(), and the
// signals INT, TERM, HUP and QUIT (Ctrl-\ reaches the program as QUIT).
bool TermStart(std::string* error);

// The front-end record over the started terminal.
const FrontEnd* TermFrontEnd();

// Gives the terminal back as it was; does nothing when it is not taken.
void TermRestore();

// The same from a signal handler that ends the program (modes and screen back, nothing
// freed). A program with its own handlers for the signals above calls it first.
void TermRestoreOnSignal();
