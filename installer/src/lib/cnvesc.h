// Escape sequences of message texts: a backslash and a letter stand for a control
// character. The character an escape produces is never looked at again, so a doubled
// backslash before n gives a backslash and the letter n; an escape not in the table stays.
#pragma once
#include <cstdint>

struct EscapeEntry {
  char EscText[3];
  char ReplaceChar;
};

constexpr int TableCellCount = 5;
extern const EscapeEntry SupportEscTable[TableCellCount];

// Converts every escape of `String` in place.
void ConvertEscChar(char* String);

// The entry of SupportEscTable for the escape whose backslash is at `Position`, or -1.
int8_t CheckEscChar(const char* Position);

// Puts `ReplaceChar` in place of the backslash at `Position` and moves the text after the
// escape letter one place to the left, its terminating NUL included.
void ReplaceEscChar(char* Position, uint16_t ReplaceChar);
