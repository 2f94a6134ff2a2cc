// The int 10h text-mode services over page 0.
#include "pc/bios/video.h"

#include "pc/bios/front_end.h"
#include "pc/bios/text_page.h"

namespace {
constexpr uint8_t kBell = 0x07;
constexpr TextCell kBlankCell{0x20, 0x07};
uint32_t bellCount = 0;

// Cells are numbered row by row, and nothing is clamped: row 24, column 79 is 1999, the last cell,
// and row 25, column 0 is 2000, the first one past the page.
int CursorOffset(const TextPage& page) { return page.cursorRow * kPageColumns + page.cursorColumn; }

void PutAt(TextPage& page, int offset, uint8_t character, uint8_t attribute) {
  // The one bounds check for writes: offsets off the page are dropped, which lets callers run past
  // the end.
  if (offset < 0 || offset >= kPageCells) return;
  page.cells[offset / kPageColumns][offset % kPageColumns] = TextCell{character, attribute};
}

void RingBell() {
  // Counted here and not in the front end, so the count also moves when the front end's bell does
  // nothing.
  ++bellCount;
  BiosFrontEnd().bell();
}
}  // namespace

void BiosSetVideoMode(uint8_t mode) {
  TextPage& page = BiosMutablePage();
  // Must come before the clearing loop, or the kept copy would already be blank.
  BiosKeepPageBeforeModeSet();
  // Mode 0x83 leaves the cells alone and is stored as mode 3; the cursor and active page are reset
  // either way.
  if ((mode & 0x80) == 0) {
    for (auto& row : page.cells) {
      for (auto& cell : row) cell = kBlankCell;
    }
  }
  page.videoMode = mode & 0x7F;
  page.cursorColumn = 0;
  page.cursorRow = 0;
  page.cursorStart = 6;
  page.cursorEnd = 7;
  page.activePage = 0;
  BiosPageChanged();
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
  TextPage& page = BiosMutablePage();
  page.cursorStart = start;
  page.cursorEnd = end;
  BiosPageChanged();
}

// Row and column are stored unchecked; the cell routines deal with a position off the page when
// they use it.
void BiosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  if (page != 0) return;
  TextPage& text = BiosMutablePage();
  text.cursorRow = row;
  text.cursorColumn = column;
  BiosPageChanged();
}

// Only the number is recorded, for BiosGetVideoMode to report; the cells stay those of page 0.
void BiosSelectPage(uint8_t page) {
  BiosMutablePage().activePage = page;
  BiosPageChanged();
}

uint16_t BiosReadCell(uint8_t page) {
  const TextPage& text = BiosPage();
  int offset = CursorOffset(text);
  TextCell cell = kBlankCell;
  // No lower bound is needed, as row and column are unsigned bytes.
  if (page == 0 && offset < kPageCells) cell = text.cells[offset / kPageColumns][offset % kPageColumns];
  return static_cast<uint16_t>(cell.attribute << 8 | cell.character);
}

void BiosWriteCell(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  if (page != 0) return;
  TextPage& text = BiosMutablePage();
  int offset = CursorOffset(text);
  // The sum is computed as int, so a count up to 65535 cannot wrap, and the loop ends at the last
  // cell.
  for (uint16_t i = 0; i < count && offset + i < kPageCells; ++i) PutAt(text, offset + i, character, attribute);
  BiosPageChanged();
}

uint16_t BiosGetVideoMode(uint8_t* page) {
  const TextPage& text = BiosPage();
  *page = text.activePage;
  // 80 columns in mode 3 give 0x5003.
  return static_cast<uint16_t>(kPageColumns << 8 | text.videoMode);
}

void BiosWriteString(uint8_t mode, uint8_t page, uint8_t attribute, uint8_t row, uint8_t column,
                     const uint8_t* text, uint16_t count) {
  if (page != 0) return;
  TextPage& screen = BiosMutablePage();
  // With pairs the text must hold 2 * count bytes, otherwise count bytes.
  bool pairs = (mode & 0x02) != 0;
  int offset = row * kPageColumns + column;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t character = pairs ? text[2 * i] : text[i];
    uint8_t cellAttribute = pairs ? text[2 * i + 1] : attribute;
    if (character == kBell) {
      RingBell();
      continue;
    }
    // The offset advances even when PutAt drops the cell, so the final cursor position counts
    // every printed character.
    PutAt(screen, offset++, character, cellAttribute);
  }
  if ((mode & 0x01) != 0) {
    // The cursor may stand just past the last cell, as the BIOS leaves it.
    screen.cursorRow = static_cast<uint8_t>(offset / kPageColumns);
    screen.cursorColumn = static_cast<uint8_t>(offset % kPageColumns);
  }
  BiosPageChanged();
}

uint32_t BiosBellCount() { return bellCount; }
