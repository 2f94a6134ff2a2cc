// The fixed windows: title bar, progress windows and their bar, the low-level format
// window and the Super Floppy result.
#include <gtest/gtest.h>

#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/window_check.h"

namespace {
using FixedWindowTest = PaintedScreenTest;

// 18 + 40 + 6 = 64 characters, which with the frame make a bar 66 columns wide.
const std::string kTitle =
    Repeat(18, ' ') + "Magneto-optical Disk Formatter   Ver2.03" + Repeat(6, ' ');

TEST_F(FixedWindowTest, TitleBarAtRowOne) {
  ASSERT_EQ(kTitle.size(), 64u);
  ShowTitle();
  EXPECT_TRUE(WindowIsShown(BiosPage(), {7, 1, {kTitle}, kAttrWindow, false}));
  EXPECT_EQ(CellText(BiosPage(), 6, 2, 1), "\xB1");
  // The bar covers rows 1 to 3. Row 4 still shows the painted background in its own colours, so no
  // shadow was drawn below it.
  EXPECT_EQ(CellText(BiosPage(), 7, 4, 66), Repeat(66, '\xB1'));
  EXPECT_EQ(CellAttributes(BiosPage(), 7, 4, 66), Repeat(66, '\x27'));
}

TEST_F(FixedWindowTest, ProgressBarGrowsAndStartsAgainAfterTwenty) {
  WindowRec window;
  OpenProgressWindow(&window);
  EXPECT_EQ(window.x, 27);
  EXPECT_EQ(window.y, 10);
  // The width in the record counts the shadow: 24 text columns, 2 for the frame and 1 for the
  // shadow.
  EXPECT_EQ(window.width, 27);
  std::string blanks = Repeat(24, ' ');
  EXPECT_TRUE(WindowIsShown(BiosPage(), {27, 10, {"     Formatting Now     ", blanks, blanks}, kAttrWindow, true}));
  for (int k = 0; k < 20; ++k) {
    StepProgressBar();
    // Two blanks stand on either side of a track of 20 cells. At k = 19 the row is 2 blanks, 20
    // asterisks and 2 blanks, which is full.
    std::string bar = "  " + Repeat(k + 1, '*') + Repeat(24 - 2 - (k + 1), ' ');
    ASSERT_EQ(CellText(BiosPage(), 28, 13, 24), bar) << "step " << k;
    ASSERT_EQ(CellAttributes(BiosPage(), 28, 13, 24), Repeat(24, '\x70'));
  }
  // The 21st step finds the track full, clears it and draws one asterisk again, so the bar shows
  // that work goes on and not how much is left.
  StepProgressBar();
  EXPECT_EQ(CellText(BiosPage(), 28, 13, 24), "  *" + Repeat(21, ' '));
  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), background));

  // A new progress window starts its bar from one asterisk.
  OpenProgressWindow(&window);
  StepProgressBar();
  EXPECT_EQ(CellText(BiosPage(), 28, 13, 4), "  * ");
  CloseWindow(&window);
}

TEST_F(FixedWindowTest, PartitionProgressNamesThePartitionAndStays) {
  // The earlier window leaves the bar two steps on. The single asterisk checked further down shows
  // that opening the partition window sets the count back, although it is another function.
  WindowRec earlier;
  OpenProgressWindow(&earlier);
  StepProgressBar();
  StepProgressBar();
  CloseWindow(&earlier);

  // No window record is passed, so the caller has nothing to close this window with.
  OpenPartitionProgressWindow(7);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {27, 10,
                                         {"     Formatting Now     ", "    < Partition  7 >    ", Repeat(24, ' ')},
                                         kAttrWindow, true}));
  StepProgressBar();
  EXPECT_EQ(CellText(BiosPage(), 28, 13, 4), "  * ");
  // Nothing was kept of the screen under it.
  const char* const cover[] = {"x", "", ""};
  WindowRec other;
  // Opening and closing another window afterwards must leave the partition text as it was.
  OpenWindow(0, &other, cover, 0, 0, kAttrWindow);
  CloseWindow(&other);
  EXPECT_EQ(CellText(BiosPage(), 28, 12, 24), "    < Partition  7 >    ");
}

TEST_F(FixedWindowTest, LowLevelWindow) {
  WindowRec window;
  OpenLowLevelWindow(&window);
  EXPECT_EQ(window.width, 31);
  // The height counts the shadow as the width does: 4 text rows, 2 for the frame and 1 for the
  // shadow make 7, and 28 + 2 + 1 make 31 columns.
  EXPECT_EQ(window.height, 7);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {27, 10,
                                         {"  Low Level Formatting Now  ", Repeat(28, ' '),
                                          "  Start Time:     :  :      ", "  Now   Time:     :  :      "},
                                         kAttrWindow, true}));
  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(FixedWindowTest, SuperFloppyResultShowsTheMegabytes) {
  // The figure ends at the 19th column of the row: 14 blanks and 5 digits for 65535, the largest
  // value the type holds, or 18 blanks and 1 digit for 5.
  struct Case {
    uint16_t megabytes;
    const char* line;
  } cases[] = {
      // Every figure ends just before " MB", however many digits it has.
      {640, "                640 MB free          "},
      {5, "                  5 MB free          "},
      {0, "                  0 MB free          "},
      {1234, "               1234 MB free          "},
      {65535, "              65535 MB free          "},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    // Each case paints the page anew, because the check after the window closes compares it with
    // the painted background.
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ScriptKeys("Esc");
    ShowSuperFloppyDone(c.megabytes);
    EXPECT_TRUE(WindowIsShown(PageAtWait(0), {20, 10,
                                              {" Super Floppy Format was successful! ", c.line,
                                               " Push any Key.                       "},
                                              kAttrWindow, true}))
        << c.megabytes;
    EXPECT_TRUE(SamePage(BiosPage(), background));
  }
}
}  // namespace
