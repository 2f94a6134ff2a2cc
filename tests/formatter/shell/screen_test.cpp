// The screen and keyboard layer on the text page: strings, cells, saved rectangles, the
// video mode kept from start to end, keys and the DOS facts.
#include "formatter/shell/screen.h"

#include <gtest/gtest.h>

#include "formatter/core/heap.h"
#include "pc/bios/key_codes.h"
#include "pc/bios/video.h"
#include "pc/dos/dos_system.h"
#include "support/window_check.h"

namespace {
class ScreenLayerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    HeapSetFault(0, false);
  }
  void TearDown() override { HeapSetFault(0, false); }

  // A page with a pattern in every cell, so that any cell moved or lost shows.
  void PaintPattern() {
    for (uint16_t row = 0; row < 25; ++row) {
      for (uint16_t column = 0; column < 80; ++column) {
        // The attribute peaks at 24 * 5 + 79 = 199, so it fits a byte without wrapping. Column 70
        // of row 20 gets 'A' + 90 % 26, which is 'M', with attribute 170.
        PutCell(column, row, static_cast<uint8_t>('A' + (row + column) % 26), static_cast<uint8_t>(row * 5 + column));
      }
    }
  }
};

TEST_F(ScreenLayerTest, InitScreenKeepsTheModeAndRestoreScreenPutsItBack) {
  // Starting from a mode other than 3 makes both the switch and the way back visible.
  BiosSetVideoMode(7);
  InitScreen();
  EXPECT_EQ(GetVideoMode(), 3);
  EXPECT_FALSE(BiosCursorVisible(BiosPage()));
  PutString(5, 5, 0x70, "shown");
  RestoreScreen();
  EXPECT_EQ(GetVideoMode(), 7);
  EXPECT_TRUE(BiosCursorVisible(BiosPage()));
  // Putting the mode back blanks the page, so the text has to be looked for in the copy taken
  // before the mode set.
  EXPECT_EQ(CellText(BiosPage(), 5, 5, 5), "     ");
  EXPECT_EQ(CellText(BiosPageBeforeModeSet(), 5, 5, 5), "shown");
}

TEST_F(ScreenLayerTest, PutStringWritesOneAttributeAndLeavesTheCursorAfterIt) {
  PutString(10, 3, 0x4E, "Error");
  EXPECT_EQ(CellText(BiosPage(), 10, 3, 5), "Error");
  EXPECT_EQ(CellAttributes(BiosPage(), 10, 3, 5), Repeat(5, '\x4E'));
  EXPECT_EQ(BiosPage().cursorColumn, 15);
  EXPECT_EQ(BiosPage().cursorRow, 3);
}

TEST_F(ScreenLayerTest, EmptyPutStringChangesNothing) {
  PaintPattern();
  // The cursor is parked away from 0,0, so a PutString that positions it before noticing the empty
  // string is caught.
  SetCursorPos(33, 7);
  TextPage before = BiosPage();
  PutString(0, 0, 0x70, "");
  EXPECT_TRUE(SamePage(BiosPage(), before));
  EXPECT_EQ(BiosPage().cursorColumn, 33);
  EXPECT_EQ(BiosPage().cursorRow, 7);
}

TEST_F(ScreenLayerTest, CellsAreReadAndWrittenWhereAsked) {
  // The last cell of the page is the one where a cursor advance would wrap or scroll.
  PutCell(79, 24, 0xBC, 0x70);
  uint8_t character = 0;
  uint8_t attribute = 0;
  ReadCell(79, 24, &character, &attribute);
  EXPECT_EQ(character, 0xBC);
  EXPECT_EQ(attribute, 0x70);
  // The cursor stays on the cell written.
  EXPECT_EQ(BiosPage().cursorColumn, 79);
  EXPECT_EQ(BiosPage().cursorRow, 24);
  EXPECT_EQ(CellText(BiosPage(), 78, 24, 1), " ");
}

TEST_F(ScreenLayerTest, FillScreenCoversEveryCell) {
  FillScreen(0xB1, 0x27);
  for (int row = 0; row < 25; ++row) {
    ASSERT_EQ(CellText(BiosPage(), 0, row, 80), Repeat(80, '\xB1')) << row;
    ASSERT_EQ(CellAttributes(BiosPage(), 0, row, 80), Repeat(80, '\x27')) << row;
  }
}

TEST_F(ScreenLayerTest, SavedRectangleComesBackAndIsFreed) {
  PaintPattern();
  TextPage before = BiosPage();
  // Counted before SaveRect, so the count matches again only if RestoreRect has released the
  // buffer.
  size_t blocks = HeapBlocksInUse();
  uint8_t* saved = SaveRect(70, 20, 10, 5);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved[0], before.cells[20][70].character);
  EXPECT_EQ(saved[1], before.cells[20][70].attribute);
  // The buffer holds character and attribute pairs row by row, so with 10 columns the second row
  // starts at byte 20.
  EXPECT_EQ(saved[2 * 10], before.cells[21][70].character);
  FillScreen(' ', 0x07);
  RestoreRect(70, 20, 10, 5, saved, 1);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  for (int row = 20; row < 25; ++row) {
    EXPECT_EQ(CellText(BiosPage(), 70, row, 10), CellText(before, 70, row, 10)) << row;
    EXPECT_EQ(CellAttributes(BiosPage(), 70, row, 10), CellAttributes(before, 70, row, 10)) << row;
  }
  EXPECT_EQ(CellText(BiosPage(), 60, 20, 10), Repeat(10, ' '));
}

TEST_F(ScreenLayerTest, RestoreWithoutFreeKeepsTheBuffer) {
  PaintPattern();
  uint8_t* saved = SaveRect(0, 0, 3, 2);
  // Counted after SaveRect, so the buffer is included and must still be there after a restore with
  // 0 as the last argument.
  size_t blocks = HeapBlocksInUse();
  RestoreRect(40, 10, 3, 2, saved, 0);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  // The pattern had "ZAB" at the target and "BCD" at the source, so the two match only if the
  // second row was really copied.
  EXPECT_EQ(CellText(BiosPage(), 40, 11, 3), CellText(BiosPage(), 0, 1, 3));
  HeapRelease(saved);
}

TEST_F(ScreenLayerTest, SaveRectGivesNullWhenTheHeapIsDry) {
  // A single fault hits just the next request, so the second SaveRect below succeeds.
  HeapSetFault(1, false);
  EXPECT_EQ(SaveRect(0, 0, 10, 10), nullptr);
  uint8_t* saved = SaveRect(0, 0, 10, 10);
  EXPECT_NE(saved, nullptr);
  HeapRelease(saved);
}

TEST_F(ScreenLayerTest, PaintRectAttrKeepsTheCharacters) {
  PaintPattern();
  TextPage before = BiosPage();
  PaintRectAttr(5, 5, 4, 2, 0x7F);
  for (int row = 5; row < 7; ++row) {
    EXPECT_EQ(CellText(BiosPage(), 5, row, 4), CellText(before, 5, row, 4));
    EXPECT_EQ(CellAttributes(BiosPage(), 5, row, 4), Repeat(4, '\x7F'));
  }
  // The rectangle covers columns 5 to 8 of rows 5 and 6; columns 4 and 9 are its direct
  // neighbours.
  EXPECT_EQ(CellAttributes(BiosPage(), 4, 5, 1), CellAttributes(before, 4, 5, 1));
  EXPECT_EQ(CellAttributes(BiosPage(), 9, 6, 1), CellAttributes(before, 9, 6, 1));
}

TEST_F(ScreenLayerTest, BeepRingsWithoutTouchingTheScreen) {
  PaintPattern();
  TextPage before = BiosPage();
  uint32_t bells = BiosBellCount();
  Beep();
  EXPECT_EQ(BiosBellCount(), bells + 1);
  EXPECT_TRUE(SamePage(BiosPage(), before));
}

TEST_F(ScreenLayerTest, GetKeyDropsTheScanCodeOfCharacterKeys) {
  struct Case {
    uint16_t bios;
    uint16_t key;
  } cases[] = {
      {kBiosKeyEsc, 0x001B},   {0x1E61, 0x0061},        {kBiosKeyUp, 0x4800},    {kBiosKeyDown, 0x5000},
      {kBiosKeyDel, 0x5300},   {kBiosKeyEnter, 0x000D}, {kBiosKeyBackspace, 0x0008}, {BiosFunctionKey(1), 0x3B00},
  };
  for (const Case& c : cases) ScriptKeys({c.bios});
  for (const Case& c : cases) EXPECT_EQ(GetKey(), c.key) << std::hex << c.bios;
}

TEST_F(ScreenLayerTest, DosFacts) {
  DosSetVersion(DosVersion{6, 22});
  uint8_t version[2] = {};
  GetDosVersion(version);
  // The minor number is in byte 0 and the major in byte 1: 6.22 gives 22 and 6, read together as
  // 0x0616.
  EXPECT_EQ(version[0] | version[1] << 8, 0x0616);
  DosSetVersion(DosVersion{4, 1});
  GetDosVersion(version);
  EXPECT_EQ(version[0] | version[1] << 8, 0x0401);

  DosSetBootDrive(1);
  EXPECT_EQ(GetBootDrive(), 1);
  DosSetBootDrive(3);
  EXPECT_EQ(GetBootDrive(), 3);

  // The 99 hundredths must be dropped, not rounded up to second 8.
  DosSetClockSource([] { return DosTime{13, 45, 7, 99}; });
  uint8_t hour = 0, minute = 0, second = 0;
  GetTime(&hour, &minute, &second);
  DosSetClockSource(nullptr);
  EXPECT_EQ(hour, 13);
  EXPECT_EQ(minute, 45);
  EXPECT_EQ(second, 7);
}

TEST(HeapTest, FaultsFailTheNthRequestOnceOrFromThenOn) {
  HeapSetFault(2, false);
  uint8_t* first = HeapAllocate(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(HeapAllocate(16), nullptr);
  uint8_t* third = HeapAllocate(16);
  EXPECT_NE(third, nullptr);

  // Setting a fault starts the count afresh; with true, the failures go on until the fault is
  // cleared.
  HeapSetFault(1, true);
  EXPECT_EQ(HeapAllocate(1), nullptr);
  EXPECT_EQ(HeapAllocate(1), nullptr);
  HeapSetFault(0, false);
  size_t blocks = HeapBlocksInUse();
  // A request for 0 bytes still yields a real block that is counted and has to be released.
  uint8_t* fourth = HeapAllocate(0);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(HeapBlocksInUse(), blocks + 1);
  for (uint8_t* block : {first, third, fourth}) HeapRelease(block);
  // The count was taken with first and third in use; fourth added one and three are released,
  // which leaves two fewer.
  EXPECT_EQ(HeapBlocksInUse(), blocks - 2);
}
}  // namespace
