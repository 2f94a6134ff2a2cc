// String routines for parameter lines.
#include "installer/src/zepset/string_helpers.h"

#include <cstddef>
#include <cstring>

#include "installer/src/zepset/zepset_state.h"

namespace {
char SplitBuffer[kLineBufferSize];
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char* SplitRValue(uint16_t Function, uint16_t Index, const char* String) {
  const char* equals = std::strchr(String, '=');
  if (equals == nullptr) return nullptr;
  // An "=" followed only by blanks and tabs leaves `value` on the closing NUL, which counts as no
  // word.
  const char* value = equals + 1 + std::strspn(equals + 1, " \t");
  if (*value == '\0') return nullptr;
  size_t length = std::strcspn(value, " \t");
  // Callers pass lines of the message file, at most 255 characters; anything longer is cut
  // to the buffer rather than written past it.
  if (length > sizeof SplitBuffer - 1) length = sizeof SplitBuffer - 1;
  std::memcpy(SplitBuffer, value, length);
  SplitBuffer[length] = '\0';
  // An Index outside the tables records nothing, yet the word is still returned.
  if (Function == kSplitRecordPrototype && Index < kPrototypeEntries) {
    DeviceDriverTable[Index][0] = static_cast<int16_t>(value - String);
    // Both positions count from the start of `String`: "DEVICE=A.SYS /P" gives 7 and 12.
    // GetOptionList starts its search for option words at the second.
    DeviceDriverTable[Index][1] = static_cast<int16_t>(value - String + static_cast<std::ptrdiff_t>(length));
    std::memcpy(DeviceDriverFileName[Index], SplitBuffer, length + 1);
    // Only the table's copy is raised; the returned word keeps its case.
    ConvertUpper(DeviceDriverFileName[Index]);
  }
  return SplitBuffer;
}

char* ConvertUpper(char* String) {
  for (char* p = String; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return String;
}

int16_t PathCheck(const char* CheckPath) {
  if (std::strchr(CheckPath, '\\') == nullptr) return 0;
  if (!IsAsciiLetter(CheckPath[0])) return 0;
  // A leading letter and a backslash somewhere mean at least two characters, so this read stays
  // inside the string.
  if (CheckPath[1] != ':') return 0;
  return 1;
}

int16_t GetFromTo(int16_t* FromNumber, int16_t* ToNumber, const char* String) {
  size_t length = std::strlen(String);
  if (length == 1) {
    if (!IsAsciiDigit(String[0])) return 1;
    *FromNumber = *ToNumber = static_cast<int16_t>(String[0] - '0');
    return 0;
  }
  if (length == 2) {
    bool first = IsAsciiDigit(String[0]);
    bool second = IsAsciiDigit(String[1]);
    // Exactly one character must be a digit: "-5" gives 0 to 5, "5-" gives 5 to 9, and "12" is
    // refused.
    if (first == second) return 1;
    *FromNumber = first ? static_cast<int16_t>(String[0] - '0') : 0;
    *ToNumber = second ? static_cast<int16_t>(String[1] - '0') : 9;
    return 0;
  }
  // The ends are not compared, so "7-3" parses as 7 to 3.
  if (length == 3) {
    if (!IsAsciiDigit(String[0]) || !IsAsciiDigit(String[2])) return 1;
    *FromNumber = static_cast<int16_t>(String[0] - '0');
    *ToNumber = static_cast<int16_t>(String[2] - '0');
    return 0;
  }
  // Empty text and anything over three characters end here.
  return 1;
}

bool PathFitsCommandLine(const char* path) { return std::strpbrk(path, " \t;,=%<>|") == nullptr; }
