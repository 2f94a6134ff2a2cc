// The small string routines with which the installer takes parameter lines apart.
#pragma once
#include <cstdint>

enum : uint16_t {
  kSplitRecordPrototype = 0,  // also record the driver file name of prototype line Index
  kSplitValueOnly = 1,
};

// The first word after the first "=" of `String` (blanks and tabs skipped), in a static buffer
// valid until the next call; null when there is no "=" or no word after it. In mode
// kSplitRecordPrototype the word also goes, in upper case, into DeviceDriverFileName[Index],
// and its start and end positions into DeviceDriverTable[Index].
char* SplitRValue(uint16_t Function, uint16_t Index, const char* String);

// Raises ASCII a to z in place; every other byte stays. Returns `String`.
char* ConvertUpper(char* String);

// 1 when `CheckPath` holds a backslash, begins with an ASCII letter and has ":" second.
int16_t PathCheck(const char* CheckPath);

// A range of single digits: "d", "-d" (0 to d), "d-" (d to 9) or "a?b". 0 = parsed into
// FromNumber and ToNumber, 1 = malformed (they are not written then).
int16_t GetFromTo(int16_t* FromNumber, int16_t* ToNumber, const char* String);

bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);

// Whether `path` can stand in front of a command in a batch file and in a DEVICE= line: no
// blank, tab, ";", "," or "=" (which split a command line), "%" (taken for a variable), nor
// "<", ">" or "|" (taken for a redirection).
bool PathFitsCommandLine(const char* path);
