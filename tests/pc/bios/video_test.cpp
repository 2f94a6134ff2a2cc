// The int 10h services on the text page: mode set, cursor, cell reads and writes, and the
// write-string service in its modes.
#include "pc/bios/video.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/screen_test.h"

namespace {
using VideoTest = ScreenTest;

// Drives the video services and then looks at the resulting page, its cursor and its attributes.
// Positions are passed to the services as row then column, while CellText and CellAttributes take
// column then row. WriteText wraps the write-string service for plain text on page 0; tests that
// need attribute pairs or another page call the service directly.
void WriteText(uint8_t mode, uint8_t attribute, uint8_t row, uint8_t column, const char* text) {
  BiosWriteString(mode, 0, attribute, row, column, reinterpret_cast<const uint8_t*>(text),
                  static_cast<uint16_t>(std::strlen(text)));
}

TEST_F(VideoTest, ModeSetClearsThePageAndKeepsWhatStoodBefore) {
  BiosSetCursorPosition(0, 5, 7);
  BiosWriteCell(0, 'X', 0x4E, 3);
  BiosSetCursorShape(0x14, 0);
  BiosSetVideoMode(3);

  const TextPage& page = BiosPage();
  EXPECT_EQ(CellText(page, 7, 5, 3), "   ");
  EXPECT_EQ(CellAttributes(page, 7, 5, 3), "\x07\x07\x07");
  EXPECT_EQ(page.cursorColumn, 0);
  EXPECT_EQ(page.cursorRow, 0);
  EXPECT_TRUE(BiosCursorVisible(page));
  EXPECT_EQ(CellText(BiosPageBeforeModeSet(), 7, 5, 3), "XXX");
  EXPECT_EQ(CellAttributes(BiosPageBeforeModeSet(), 7, 5, 3), "\x4E\x4E\x4E");

  // Starts at 9 so that the 0 checked below must have been written by the call. The result 0x5003
  // holds 80 columns (0x50) in the high byte and mode 3 in the low byte.
  uint8_t activePage = 9;
  EXPECT_EQ(BiosGetVideoMode(&activePage), 0x5003);
  EXPECT_EQ(activePage, 0);
}

TEST_F(VideoTest, ModeSetWithBitSevenKeepsThePage) {
  BiosWriteCell(0, 'K', 0x70, 1);
  // 0x83 is mode 3 with bit 7 set: the K survives, and the mode reads back as 3 without the bit.
  BiosSetVideoMode(0x83);
  EXPECT_EQ(CellText(BiosPage(), 0, 0, 1), "K");
  uint8_t activePage = 0;
  EXPECT_EQ(BiosGetVideoMode(&activePage) & 0xFF, 3);
}

TEST_F(VideoTest, CursorShapeDecidesVisibility) {
  struct Case {
    uint8_t start, end;
    bool visible;
  } cases[] = {{6, 7, true}, {0x14, 0, false}, {0x26, 7, false}, {0, 7, true}};
  for (const Case& c : cases) {
    BiosSetCursorShape(c.start, c.end);
    EXPECT_EQ(BiosCursorVisible(BiosPage()), c.visible) << int(c.start) << "-" << int(c.end);
  }
}

TEST_F(VideoTest, WriteCellRunsOnIntoTheNextRowWithoutMovingTheCursor) {
  BiosSetCursorPosition(0, 3, 78);
  // Four cells from column 78 fill columns 78 and 79 of row 3, then 0 and 1 of row 4; the blank
  // after them shows the count was kept.
  BiosWriteCell(0, 0xB1, 0x27, 4);
  const TextPage& page = BiosPage();
  EXPECT_EQ(CellText(page, 78, 3, 2), "\xB1\xB1");
  EXPECT_EQ(CellText(page, 0, 4, 3), "\xB1\xB1 ");
  EXPECT_EQ(CellAttributes(page, 0, 4, 2), "\x27\x27");
  EXPECT_EQ(page.cursorColumn, 78);
  EXPECT_EQ(page.cursorRow, 3);
}

TEST_F(VideoTest, WriteCellCoversTheWholePageAndNoMore) {
  BiosSetCursorPosition(0, 0, 0);
  // 2000 is the whole page, 80 columns by 25 rows.
  BiosWriteCell(0, 0xB1, 0x27, 2000);
  for (int row = 0; row < kPageRows; ++row) {
    ASSERT_EQ(CellText(BiosPage(), 0, row, 80), Repeat(80, '\xB1')) << row;
  }
  // A count that reaches past the last cell stops there.
  BiosSetCursorPosition(0, 24, 75);
  BiosWriteCell(0, 'Z', 0x70, 50);
  EXPECT_EQ(CellText(BiosPage(), 75, 24, 5), "ZZZZZ");
  // Only 5 of the 50 cells fit. The first cell still holds the old fill, so the rest did not wrap
  // round to the top.
  EXPECT_EQ(CellText(BiosPage(), 0, 0, 1), "\xB1");
}

TEST_F(VideoTest, CellsBelowThePageAreNotKept) {
  // Rows run from 0 to 24, so 25 is the first one below the page. Reading there gives a blank with
  // attribute 07, not the Q just written.
  BiosSetCursorPosition(0, 25, 10);
  BiosWriteCell(0, 'Q', 0x80, 1);
  EXPECT_EQ(BiosReadCell(0), 0x0720);
  TextPage before = BiosPage();
  WriteText(1, 0x80, 25, 0, "shadow");
  EXPECT_EQ(PageAsText(BiosPage()), PageAsText(before));
  EXPECT_EQ(PageAttributesAsHex(BiosPage()), PageAttributesAsHex(before));
}

TEST_F(VideoTest, ReadCellGivesAttributeAndCharacterAtTheCursor) {
  BiosSetCursorPosition(0, 12, 40);
  BiosWriteCell(0, 0xC9, 0x70, 1);
  EXPECT_EQ(BiosReadCell(0), 0x70C9);
}

TEST_F(VideoTest, WriteStringModesMoveTheCursorOrNot) {
  BiosSetCursorPosition(0, 0, 0);
  WriteText(0, 0x70, 2, 10, "abc");
  EXPECT_EQ(CellText(BiosPage(), 10, 2, 3), "abc");
  EXPECT_EQ(CellAttributes(BiosPage(), 10, 2, 3), "\x70\x70\x70");
  EXPECT_EQ(BiosPage().cursorColumn, 0);

  WriteText(1, 0x4E, 2, 78, "xyz");
  EXPECT_EQ(CellText(BiosPage(), 78, 2, 2), "xy");
  EXPECT_EQ(CellText(BiosPage(), 0, 3, 1), "z");
  // x and y fill columns 78 and 79, z lands in column 0 of row 3, and mode 1 leaves the cursor
  // just after it.
  EXPECT_EQ(BiosPage().cursorColumn, 1);
  EXPECT_EQ(BiosPage().cursorRow, 3);
}

TEST_F(VideoTest, WriteStringWithAttributePairs) {
  const uint8_t pairs[] = {'A', 0x1F, 'B', 0x2E};
  BiosSetCursorPosition(0, 9, 9);
  // The length 2 counts characters, not the four bytes of the pairs, and the attribute argument
  // 0x00 gives way to the one in each pair. Mode 2 leaves the cursor at 9.
  BiosWriteString(2, 0, 0x00, 4, 4, pairs, 2);
  EXPECT_EQ(CellText(BiosPage(), 4, 4, 2), "AB");
  EXPECT_EQ(CellAttributes(BiosPage(), 4, 4, 2), "\x1F\x2E");
  EXPECT_EQ(BiosPage().cursorColumn, 9);
}

TEST_F(VideoTest, BellRingsAndTakesNoCell) {
  uint32_t bells = BiosBellCount();
  // The bell byte 7 is counted but written nowhere, so z follows a directly and the cursor ends at
  // 2, not 3.
  WriteText(1, 0x00, 0, 0, "a\x07z");
  EXPECT_EQ(BiosBellCount(), bells + 1);
  EXPECT_EQ(CellText(BiosPage(), 0, 0, 3), "az ");
  EXPECT_EQ(BiosPage().cursorColumn, 2);
}

TEST_F(VideoTest, OtherPagesChangeNothing) {
  // A copy, so the later writes cannot change what they are compared with.
  TextPage before = BiosPage();
  BiosSetCursorPosition(1, 5, 5);
  BiosWriteCell(1, 'X', 0x70, 10);
  BiosWriteString(1, 1, 0x70, 0, 0, reinterpret_cast<const uint8_t*>("page one"), 8);
  EXPECT_EQ(PageAsText(BiosPage()), PageAsText(before));
  EXPECT_EQ(BiosPage().cursorRow, before.cursorRow);
}
}  // namespace
