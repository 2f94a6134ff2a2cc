// The DOS console of a line-oriented program: lines and single keys from standard input,
// text to standard output.
//
// Lines are read whole from standard input. A single key (int 21h AH=08h) is read without
// echo from the terminal in raw mode, or is the next byte of standard input when that is not
// a terminal; the keyboard status (AH=0Bh) then reports no key waiting, so draining typed-ahead
// keys never eats scripted input. Text is in code page 437. Where the locale is UTF-8 (the
// first of LC_ALL, LC_CTYPE and LANG that is set names UTF-8) output is written as its UTF-8
// glyphs, to a terminal, a pipe or a file alike, and typed UTF-8 reaches the program as code
// page 437 ("?" for a character the code page lacks). In other locales the bytes pass
// unchanged both ways, but a terminal gets "?" for what it cannot show.
//
// A DOS console never runs dry, standard input can: when it ends while the program waits for
// a line or a key, the session ends with a note on stderr and exit status 100.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kDosConsoleInputEndedStatus = 100;

// Reads one line without its line end (LF, and a CR before it). Stores at most size - 1
// characters and a NUL; the rest of a longer line is read and dropped. Returns the length of
// the whole line as typed, so a caller can tell that it did not fit.
size_t DosReadConsoleLine(char* buffer, size_t size);

// int 21h AH=08h: waits for one key and returns it, without echo.
uint8_t DosReadKeyNoEcho();

// int 21h AH=0Bh: whether a key is waiting (never, when standard input is not a terminal).
bool DosKeyWaiting();

// int 21h AX=4400h on standard output: whether it is the console device (a terminal), not a
// file or pipe it was redirected to. Output taken by a sink counts as redirected.
bool DosConsoleOutputIsDevice();

// int 21h AX=4400h on standard input: whether it is the console device (a terminal the user
// types on), not a file or pipe.
bool DosConsoleInputIsDevice();

// Writes bytes of code page 437 text (LF, CR, BEL, TAB and backspace act as controls).
void DosConsoleWrite(const char* bytes, size_t length);
void DosConsoleWriteText(const char* text);
void DosConsoleFlush();

// A note from the stand-in to the user on standard error, one line,
// for what the program itself cannot tell (there is no message file to say it with).
void DosHostNote(const char* text);

// Tests and tools may take the output instead of standard output (null puts it back).
// Returns the sink it replaces, so that one taken for a while can be put back.
using DosConsoleSink = void (*)(const char* bytes, size_t length);
DosConsoleSink DosSetConsoleSink(DosConsoleSink sink);
