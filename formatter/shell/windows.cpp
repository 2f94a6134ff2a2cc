// Framed windows: sizing from the line list, the saved screen, frame and shadow.
#include "formatter/shell/windows.h"

#include <algorithm>
#include <cstring>

#include "formatter/shell/screen.h"

const uint8_t kFrameCharacters[11] = {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCE, 0xCA, 0xCB, 0xB9, 0xCC};

namespace {
enum FrameIndex {
  kTopLeft = 0,
  kTopRight = 1,
  kBottomLeft = 2,
  kBottomRight = 3,
  kVertical = 4,
  kHorizontal = 5,
  kSeparatorRight = 9,
  kSeparatorLeft = 10,
};

// The widest text a window can frame on the screen.
constexpr uint16_t kMaxTextWidth = kScreenColumns - 2;

struct ListShape {
  uint16_t firstGroup;   // strings in the first group
  uint16_t secondGroup;  // strings in the second group, 0 when there is none
  uint16_t rows;         // text rows, the separator included
  uint16_t textWidth;
};

ListShape Measure(const char* const* lines) {
  ListShape shape{};
  size_t widest = 0;
  while (lines[shape.firstGroup][0] != '\0') widest = std::max(widest, std::strlen(lines[shape.firstGroup++]));
  const char* const* second = lines + shape.firstGroup + 1;
  while (second[shape.secondGroup][0] != '\0') widest = std::max(widest, std::strlen(second[shape.secondGroup++]));
  shape.rows = shape.firstGroup + (shape.secondGroup > 0 ? 1 + shape.secondGroup : 0);
  shape.textWidth = static_cast<uint16_t>(std::min<size_t>(widest, kMaxTextWidth));
  return shape;
}

// A frame row: left end, `inner` fill characters, right end.
void PutFrameRow(uint16_t x, uint16_t y, uint16_t inner, uint8_t left, uint8_t fill, uint8_t right,
                 uint8_t attribute) {
  char row[kScreenColumns + 1];
  row[0] = static_cast<char>(left);
  std::memset(row + 1, fill, inner);
  row[inner + 1] = static_cast<char>(right);
  row[inner + 2] = '\0';
  PutString(x, y, attribute, row);
}

void PutTextRow(uint16_t x, uint16_t y, uint16_t inner, const char* text, uint8_t attribute) {
  char row[kScreenColumns + 1];
  size_t length = std::min<size_t>(std::strlen(text), inner);
  row[0] = static_cast<char>(kFrameCharacters[kVertical]);
  std::memset(row + 1, ' ', inner);
  std::memcpy(row + 1, text, length);
  row[inner + 1] = static_cast<char>(kFrameCharacters[kVertical]);
  row[inner + 2] = '\0';
  PutString(x, y, attribute, row);
}

void DrawFrame(const char* const* lines, const ListShape& shape, uint16_t x, uint16_t y, uint8_t attribute) {
  const uint8_t* f = kFrameCharacters;
  uint16_t inner = shape.textWidth;
  PutFrameRow(x, y, inner, f[kTopLeft], f[kHorizontal], f[kTopRight], attribute);
  uint16_t row = y + 1;
  for (uint16_t i = 0; i < shape.firstGroup; ++i) PutTextRow(x, row++, inner, lines[i], attribute);
  if (shape.secondGroup > 0) {
    PutFrameRow(x, row++, inner, f[kSeparatorLeft], f[kHorizontal], f[kSeparatorRight], attribute);
    const char* const* second = lines + shape.firstGroup + 1;
    for (uint16_t i = 0; i < shape.secondGroup; ++i) PutTextRow(x, row++, inner, second[i], attribute);
  }
  PutFrameRow(x, row, inner, f[kBottomLeft], f[kHorizontal], f[kBottomRight], attribute);
}

// The shadow hides what it covers: the column right of the window from its second row
// down, and the row below it from its second column on.
void DrawShadow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  for (uint16_t row = y + 1; row <= y + height; ++row) PutCell(x + width, row, ' ', kAttrShadow);
  char blanks[kScreenColumns + 1];
  std::memset(blanks, ' ', width);
  blanks[width] = '\0';
  PutString(x + 1, y + height, kAttrShadow, blanks);
}
}  // namespace

void OpenWindow(uint16_t flags, WindowRec* window, const char* const* lines, uint16_t x, uint16_t y,
                uint8_t attribute) {
  ListShape shape = Measure(lines);
  uint16_t width = shape.textWidth + 2;
  uint16_t height = shape.rows + 2;
  if (x == kCentre) x = (kScreenColumns - width) / 2;
  bool shadow = (flags & kWindowShadow) != 0;
  *window = WindowRec{x, y, width, height, nullptr};
  if ((flags & kWindowNoSave) == 0) {
    if (shadow) {
      window->width = width + 1;
      window->height = height + 1;
    }
    window->saved = SaveRect(x, y, window->width, window->height);
  }
  DrawFrame(lines, shape, x, y, attribute);
  if (shadow) DrawShadow(x, y, width, height);
}

void CloseWindow(WindowRec* window) {
  if (window->saved == nullptr) return;
  RestoreRect(window->x, window->y, window->width, window->height, window->saved, 1);
  // The buffer is back on the heap; a second close must not hand it back again.
  window->saved = nullptr;
}

void PutStringInWindow(uint16_t column, uint16_t row, const WindowRec* window, uint8_t attribute,
                       const char* text) {
  PutString(window->x + column, window->y + row, attribute, text);
}
