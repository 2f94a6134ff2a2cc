// The one-line input field.
#include <cstring>

#include "formatter/core/label_characters.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {

// The character a key puts into the field: what a volume label holds for it
// (label_characters.h), less what the flags refuse; 0 for any other, the blank included.
char Accepted(uint16_t flags, uint16_t key) {
  if (key > 0xFF) return 0;
  char c = LabelCharacter(static_cast<char>(key));
  if (c >= 'A' && c <= 'Z') return (flags & kFieldNoLetters) != 0 ? 0 : c;
  if (c >= '0' && c <= '9') return (flags & kFieldNoDigits) != 0 ? 0 : c;
  if (c == '_') return (flags & kFieldNoUnderscore) != 0 ? 0 : c;
  return 0;
}

// The buffer as the field starts: the caller's text kept and padded, or all blanks.
// Returns where typing goes on.
uint16_t PrepareBuffer(uint16_t flags, char* buffer, uint16_t width) {
  uint16_t position = 0;
  if ((flags & kFieldKeepText) != 0) {
    size_t length = strnlen(buffer, width);
    // A text that fills the field leaves typing at its last cell, as a full field does.
    position = static_cast<uint16_t>(length < width ? length : width - 1);
    std::memset(buffer + length, ' ', width - length);
  } else {
    std::memset(buffer, ' ', width);
  }
  buffer[width] = '\0';
  return position;
}
}  // namespace

uint16_t EditField(uint16_t flags, char* buffer, uint16_t x, uint16_t y, uint16_t width, uint16_t keySet,
                   uint8_t attribute) {
  if (x == kCentre) x = width < kScreenColumns ? (kScreenColumns - width) / 2 : 0;
  if (width == 0) {
    buffer[0] = '\0';
    uint16_t key = GetKey();
    while (IsKeyInSet(keySet, key) == 0) key = GetKey();
    return key;
  }
  uint16_t p = PrepareBuffer(flags, buffer, width);
  PutString(x, y, attribute, buffer);
  SetCursorPos(x + p, y);
  ShowCursor();
  uint16_t key = GetKey();
  while (IsKeyInSet(keySet, key) == 0) {
    char c = Accepted(flags, key);
    if (c != 0) {
      PutCell(x + p, y, static_cast<uint8_t>(c), attribute);
      buffer[p] = c;
      // Once the field is full, further characters replace the last one.
      if (p < width - 1) ++p;
      SetCursorPos(x + p, y);
    } else if (key == kKeyBackspace && p > 0) {
      // A full field's first Backspace clears its last character in place.
      if (buffer[width - 1] == ' ') --p;
      buffer[p] = ' ';
      PutCell(x + p, y, ' ', attribute);
      SetCursorPos(x + p, y);
    }
    key = GetKey();
  }
  HideCursor();
  return key;
}

uint16_t EditFieldInWindow(uint16_t flags, char* buffer, uint16_t column, uint16_t row, uint16_t width,
                           const WindowRec* window, uint16_t keySet, uint8_t attribute) {
  if (column == kCentre) column = window->width > width ? (window->width - width) / 2 : 0;
  return EditField(flags, buffer, window->x + column, window->y + row, width, keySet, attribute);
}
