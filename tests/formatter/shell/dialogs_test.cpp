// The choice dialogs and the volume-label input: where they stand, what their menus and
// fields show, and what comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "formatter/core/heap.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/window_check.h"

namespace {
using DialogTest = PaintedScreenTest;

TEST_F(DialogTest, FormatConfirmation) {
  ScriptKeys("Down Up Down Enter");
  uint16_t selection = 0;
  // The result says only that Enter ended the dialog. The keys move the bar 0, 1, 0, 1, so Enter
  // falls on Abort and the result is still 0; a caller must look at the selection too before it
  // erases anything.
  EXPECT_EQ(ChoiceDialog(kDialogFormat, kChoiceExecuteAbort, &selection), 0);
  EXPECT_EQ(selection, 1);
  const TextPage& page = PageAtWait(0);
  // 39 text columns make a window 41 wide at column 19; with the shadow it is 42.
  EXPECT_TRUE(WindowIsShown(page, {19, 10,
                                   {"About to format disk in drive          ",
                                    "All existing data on disk will be lost.", kSeparatorRow,
                                    Repeat(15, ' ') + " Execute ", Repeat(15, ' ') + " Abort   "},
                                   kAttrWindow, true, {3}}));
  // The menu stands at window row 4, (42 - 9) / 2 = 16 columns in.
  EXPECT_EQ(CellText(page, 35, 14, 9), " Execute ");
  // The page is from before the first key, so the bar (0x07) is still on Execute. That is text row
  // 3 counted from 0, the row listed apart in the window check above, and its colours are checked
  // here instead.
  EXPECT_EQ(CellAttributes(page, 35, 14, 9), Repeat(9, '\x07'));
  EXPECT_EQ(CellText(page, 35, 15, 9), " Abort   ");
  EXPECT_EQ(CellAttributes(page, 35, 15, 9), Repeat(9, '\x70'));
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

// The result and the selection are independent. Esc gives 1 but leaves the bar's last place in the
// selection, as "Down Esc" shows with 1 and 1, so a selection means a choice only when the result
// is 0. The "a" in the last case is ignored.
TEST_F(DialogTest, EscGivesOneAndKeepsTheSelection) {
  struct Case {
    uint16_t dialog;
    uint16_t list;
    const char* keys;
    uint16_t result;
    uint16_t selection;
  } cases[] = {
      {kDialogLowLevelFormat, kChoiceExecuteAbort, "Esc", 1, 0},
      {kDialogDeletePartition, kChoiceYesNo, "Down Esc", 1, 1},
      {kDialogChangeToNew, kChoiceYesNo, "Enter", 0, 0},
      {kDialogQuitEditing, kChoiceRegisterAbort, "a Down Enter", 0, 1},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys(c.keys);
    // The dialog opens its bar on the value passed in, so each case has to start again from 0.
    uint16_t selection = 0;
    EXPECT_EQ(ChoiceDialog(c.dialog, c.list, &selection), c.result) << c.dialog;
    EXPECT_EQ(selection, c.selection) << c.dialog;
  }
}

TEST_F(DialogTest, LowLevelConfirmationStartsOnTheCallersChoice) {
  ScriptKeys("Enter");
  // Starting on Abort makes a lone Enter harmless: it gives back the 1 that was passed in.
  uint16_t selection = 1;
  EXPECT_EQ(ChoiceDialog(kDialogLowLevelFormat, kChoiceExecuteAbort, &selection), 0);
  EXPECT_EQ(selection, 1);
  const TextPage& page = PageAtWait(0);
  // 45 text columns: x = 16, width 47 + shadow; menu at window row 5, (48 - 9) / 2 = 19 in.
  EXPECT_TRUE(WindowIsShown(page, {16, 10,
                                   {"About to low level format disk in drive      ",
                                    "All the existing data on disk will be lost.  ",
                                    "This will take approximately 8 to 12 minutes.", kSeparatorRow,
                                    Repeat(18, ' ') + " Execute ", Repeat(18, ' ') + " Abort   "},
                                   kAttrWindow, true, {5}}));
  // Three lines of text instead of two push the menu one row down from the format dialog's, to
  // rows 15 and 16. The column stays 35, now as 16 + 19.
  EXPECT_EQ(CellText(page, 35, 15, 9), " Execute ");
  EXPECT_EQ(CellText(page, 35, 16, 9), " Abort   ");
  EXPECT_EQ(CellAttributes(page, 35, 16, 9), Repeat(9, '\x07'));
}

// The last question before a medium is erased names the unit by its first drive letter;
// while no unit is selected the blanks stay.
TEST_F(DialogTest, FormatQuestionsNameTheUnitsDrive) {
  // Drives count from 1 here, so 4 is D: and 25 is Y:. The letter and colon take the place of two
  // blanks, which keeps the row at 39 or 45 characters and the window where it was.
  struct Case {
    uint16_t dialog;
    uint16_t drive;
    const char* line;
  } cases[] = {
      {kDialogFormat, 4, "About to format disk in drive D:       "},
      {kDialogFormat, 25, "About to format disk in drive Y:       "},
      {kDialogLowLevelFormat, 6, "About to low level format disk in drive F:   "},
      {kDialogLowLevelFormat, 0xFFFF, "About to low level format disk in drive      "},
      {kDialogFormat, 0xFFFF, "About to format disk in drive          "},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    ResetCurrentUnit();
    CurrentUnit.drive = c.drive;
    ScriptKeys("Esc");
    uint16_t selection = 0;
    EXPECT_EQ(ChoiceDialog(c.dialog, kChoiceExecuteAbort, &selection), 1);
    const TextPage& page = PageAtWait(0);
    // The first text row of the centred window, inside its frame.
    int length = static_cast<int>(std::strlen(c.line));
    // For 39 characters this is (80 - 39 - 2) / 2 + 1 = 20, one column right of the frame at 19.
    // For 45 it is 17, beside the frame at 16.
    EXPECT_EQ(CellText(page, (80 - length - 2) / 2 + 1, 11, length), c.line) << c.drive;
  }
  // CurrentUnit is shared by the whole program, so the last drive set here must not reach a later
  // test.
  ResetCurrentUnit();
}

TEST_F(DialogTest, ListsMadeAtRunTime) {
  // The empty entry is a gap the bar skips: Down goes from 0 to 1, then to 3. The selection is the
  // index in this array with the gap counted, so " Quit    " gives 3 and not 2.
  const char* const units[] = {" unit D: ", " unit E: ", "", " Quit    ", "", ""};
  SetChoiceList(kChoiceUnits, units);
  ScriptKeys("Down Down Enter");
  uint16_t selection = 0;
  EXPECT_EQ(ChoiceDialog(kDialogDeletePartition, kChoiceUnits, &selection), 0);
  EXPECT_EQ(selection, 3);
  // The array is local to this test, so the list is unset before the array goes away.
  SetChoiceList(kChoiceUnits, nullptr);
}

TEST_F(DialogTest, VolumeLabelFieldLiesBetweenTheBrackets) {
  char label[12];
  // Filling the buffer first shows that all twelve bytes are written: eleven characters padded
  // with blanks, and the terminating zero.
  std::memset(label, 'x', sizeof label);
  ScriptKeys("v o l _ 1 . Enter");
  EXPECT_EQ(AskVolumeLabel(label), 0);
  EXPECT_STREQ(label, "VOL_1      ");

  const TextPage& page = PageAtWait(0);
  EXPECT_TRUE(WindowIsShown(page, {13, 10,
                                   {"Input volume label (11 characters, ENTER for none)?", kSeparatorRow,
                                    "                   [           ]                   "},
                                   kAttrWindow, true}));
  // Wait 5 comes after five keys, while the program waits for ".". The opening bracket is at
  // column 33 and the field starts at 34, so after "VOL_1" the cursor is at 34 + 5 = 39.
  const TextPage& typed = PageAtWait(5);
  EXPECT_EQ(CellText(typed, 33, 13, 13), "[VOL_1      ]");
  EXPECT_TRUE(BiosCursorVisible(typed));
  EXPECT_EQ(typed.cursorColumn, 39);
  EXPECT_EQ(typed.cursorRow, 13);
  EXPECT_TRUE(SamePage(BiosPage(), background));
  EXPECT_FALSE(BiosCursorVisible(BiosPage()));
}

TEST_F(DialogTest, EnterAtOnceGivesElevenBlanksAndOnlyEnterEnds) {
  // The old text isn't offered for editing: Enter with nothing typed gives blanks, not the former
  // label.
  char label[12] = "OLD LABEL";
  ScriptKeys("Esc Del Enter");
  EXPECT_EQ(AskVolumeLabel(label), 0);
  EXPECT_STREQ(label, "           ");
  EXPECT_EQ(WaitCount(), 3u);
}

TEST_F(DialogTest, EveryDialogGivesItsBufferBack) {
  size_t blocks = HeapBlocksInUse();
  // The keys are shared out among the three dialogs in turn, one each, so both ways out, Enter and
  // Esc, are covered by the count of heap blocks.
  ScriptKeys("Enter Enter Esc");
  uint16_t selection = 0;
  ChoiceDialog(kDialogChangeToNew, kChoiceYesNo, &selection);
  char label[12];
  AskVolumeLabel(label);
  ChoiceDialog(kDialogQuitEditing, kChoiceYesNo, &selection);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
}
}  // namespace
