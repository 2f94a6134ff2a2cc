// The screen and keyboard layer over the video and keyboard BIOS and DOS.
#include "formatter/shell/screen.h"

#include <cstring>

#include "formatter/core/heap.h"
#include "pc/bios/front_end.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"

namespace {
constexpr uint8_t kPage = 0;
constexpr uint8_t kTextMode = 3;
constexpr uint16_t kScreenCells = 80 * 25;

// int 10h AH=13h: mode 1 gives every character one attribute and moves the cursor;
// mode 2 takes character/attribute pairs and leaves the cursor.
constexpr uint8_t kWriteWithAttribute = 1;
constexpr uint8_t kWritePairs = 2;

uint8_t startupVideoMode = kTextMode;

void WriteString(uint8_t mode, uint16_t column, uint16_t row, uint8_t attribute, const uint8_t* text,
                 uint16_t count) {
  // The BIOS wrapper takes the row before the column, the reverse of this layer's order.
  BiosWriteString(mode, kPage, attribute, static_cast<uint8_t>(row), static_cast<uint8_t>(column), text, count);
}
}  // namespace

void InitScreen() {
  // The mode has to be read before mode 3 is set, or RestoreScreen would have only mode 3 to go
  // back to.
  startupVideoMode = GetVideoMode();
  SetVideoMode(kTextMode);
  // Setting a mode gives the cursor its default shape again, so it is hidden after the mode
  // change.
  HideCursor();
  SetDisplayPage(0);
}

void RestoreScreen() {
  ShowCursor();
  SetVideoMode(startupVideoMode);
}

uint8_t GetVideoMode() {
  uint8_t page = 0;
  return static_cast<uint8_t>(BiosGetVideoMode(&page) & 0xFF);
}

void SetVideoMode(uint8_t mode) { BiosSetVideoMode(mode); }
void SetDisplayPage(uint8_t page) { BiosSelectPage(page); }
void ShowCursor() { BiosSetCursorShape(6, 7); }
void HideCursor() { BiosSetCursorShape(0x14, 0); }

void SetCursorPos(uint16_t column, uint16_t row) {
  BiosSetCursorPosition(kPage, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void PutString(uint16_t column, uint16_t row, uint8_t attribute, const char* text) {
  size_t length = std::strlen(text);
  if (length == 0) return;
  WriteString(kWriteWithAttribute, column, row, attribute, reinterpret_cast<const uint8_t*>(text),
              static_cast<uint16_t>(length));
}

void ReadCell(uint16_t column, uint16_t row, uint8_t* character, uint8_t* attribute) {
  SetCursorPos(column, row);
  // The attribute is the high byte and the character the low one: 0x1F41 is 'A' in attribute 0x1F.
  uint16_t cell = BiosReadCell(kPage);
  *character = static_cast<uint8_t>(cell & 0xFF);
  *attribute = static_cast<uint8_t>(cell >> 8);
}

void PutCell(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute) {
  // The BIOS writes at the cursor, so the cursor has to be moved first.
  SetCursorPos(column, row);
  BiosWriteCell(kPage, character, attribute, 1);
}

void FillScreen(uint8_t character, uint8_t attribute) {
  SetCursorPos(0, 0);
  BiosWriteCell(kPage, character, attribute, kScreenCells);
}

uint8_t* SaveRect(uint16_t column, uint16_t row, uint16_t width, uint16_t height) {
  // Two bytes per cell: a full 80 x 25 screen takes 4000.
  uint8_t* buffer = HeapAllocate(static_cast<size_t>(width) * height * 2);
  if (buffer == nullptr) return nullptr;
  uint8_t* cell = buffer;
  for (uint16_t r = 0; r < height; ++r) {
    // The pointer runs on from row to row without padding, the layout RestoreRect computes its
    // offsets from.
    for (uint16_t c = 0; c < width; ++c, cell += 2) ReadCell(column + c, row + r, &cell[0], &cell[1]);
  }
  return buffer;
}

void RestoreRect(uint16_t column, uint16_t row, uint16_t width, uint16_t height, uint8_t* buffer,
                 uint16_t freeBuffer) {
  if (buffer == nullptr) return;  // nothing was saved: nothing to write back
  for (uint16_t r = 0; r < height; ++r) {
    // The pairs carry their own attributes, so the 0 is not used. The count is in cells, not
    // bytes: at width 20, row 3 starts at byte 120 and 20 cells are written.
    WriteString(kWritePairs, column, row + r, 0, buffer + static_cast<size_t>(r) * width * 2, width);
  }
  if (freeBuffer != 0) HeapRelease(buffer);
}

void PaintRectAttr(uint16_t column, uint16_t row, uint16_t width, uint16_t height, uint8_t attribute) {
  for (uint16_t r = 0; r < height; ++r) {
    for (uint16_t c = 0; c < width; ++c) {
      uint8_t character = 0;
      uint8_t old = 0;
      // Writing a cell replaces both its bytes, so the character is read first and written back
      // with the new attribute.
      ReadCell(column + c, row + r, &character, &old);
      PutCell(column + c, row + r, character, attribute);
    }
  }
}

// The BIOS string write acts on BEL instead of drawing it, so the cell at (0, 0) keeps its
// contents and attribute 0 is never seen.
void Beep() { PutString(0, 0, 0, "\x07"); }

uint16_t GetKey() {
  uint16_t key = BiosReadKey();
  // A key with a character loses its scan code: Enter comes in as 0x1C0D and leaves as 0x000D. Up,
  // 0x4800, has a zero low byte and passes unchanged.
  if ((key & 0xFF) != 0) key &= 0x00FF;
  return key;
}
