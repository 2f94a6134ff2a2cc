// Scan codes of the US keyboard for the printable characters.
#include "pc/bios/key_codes.h"

#include <cstring>

namespace {
// The rows of the keyboard from their first key's scan code on: the characters of each
// key unshifted and shifted.
struct KeyRow {
  uint8_t firstScan;
  const char* plain;
  const char* shifted;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};
constexpr uint8_t kSpaceScan = 0x39;
}  // namespace

uint16_t BiosKeyForCharacter(uint8_t character) {
  if (character == ' ') return static_cast<uint16_t>(kSpaceScan << 8 | ' ');
  if (character < 0x21 || character > 0x7E) return 0;
  for (const KeyRow& row : kRows) {
    const char* found = std::strchr(row.plain, character);
    long index = found != nullptr ? found - row.plain : -1;
    if (index < 0) {
      found = std::strchr(row.shifted, character);
      index = found != nullptr ? found - row.shifted : -1;
    }
    if (index >= 0) return static_cast<uint16_t>((row.firstScan + index) << 8 | character);
  }
  return 0;
}
