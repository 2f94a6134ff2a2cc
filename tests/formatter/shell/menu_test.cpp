// The vertical menu: items and bar on the text page, Up and Down over the gap and round
// both ends, the keys that end it, and the highlight pattern.
#include <gtest/gtest.h>

#include "formatter/core/heap.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/bios/key_codes.h"
#include "support/window_check.h"

namespace {
constexpr uint16_t kX = 20;
constexpr uint16_t kY = 5;
constexpr int kItemWidth = 26;

class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    FillScreen(kBackgroundCharacter, kAttrBackground);
  }

  // Runs the format-type items at (kX, kY) with key set 2 and the given keys.
  uint16_t Run(const char* keys, uint16_t start = 0, uint16_t mode = 0) {
    ScriptKeys(keys);
    selection = start;
    return RunMenu(mode, &selection, kFormatTypeItems, kX, kY, 2, kAttrWindow);
  }

  // The row of the bar on the page at a wait: the one item drawn in 0x07.
  int BarRow(const TextPage& page) {
    int found = -1;
    for (int i = 0; i < 6; ++i) {
      std::string attributes = CellAttributes(page, kX, kY + i, kItemWidth);
      if (attributes == Repeat(kItemWidth, '\x07')) {
        if (found >= 0) return -2;
        found = i;
      } else if (attributes != Repeat(kItemWidth, '\x70')) {
        return -3;
      }
    }
    return found;
  }

  uint16_t selection = 0;
};

TEST_F(MenuTest, ItemsAreDrawnAsWideAsTheLongestWithTheBarOnTheSelection) {
  const char* const items[] = {"ab", "longer item", "", ""};
  ScriptKeys("Enter");
  selection = 1;
  EXPECT_EQ(RunMenu(0, &selection, items, kCentre, 3, 0, kAttrWindow), kKeyEnter);
  const TextPage& page = PageAtWait(0);
  int x = (80 - 11) / 2;
  EXPECT_EQ(CellText(page, x, 3, 11), "ab" + Repeat(9, ' '));
  EXPECT_EQ(CellAttributes(page, x, 3, 11), Repeat(11, '\x70'));
  EXPECT_EQ(CellText(page, x, 4, 11), "longer item");
  EXPECT_EQ(CellAttributes(page, x, 4, 11), Repeat(11, '\x07'));
  EXPECT_EQ(CellText(page, x - 1, 3, 1), "\xB1");
  EXPECT_EQ(CellText(page, x, 5, 1), "\xB1");
  // The bar stays on screen after the menu.
  EXPECT_EQ(CellAttributes(BiosPage(), x, 4, 11), Repeat(11, '\x07'));
  EXPECT_EQ(selection, 1);
}

TEST_F(MenuTest, UpAndDownSkipTheGapAndWrapRound) {
  struct Case {
    const char* keys;
    uint16_t start;
    uint16_t selection;
  } cases[] = {
      {"Down Enter", 2, 4},      // from "A AT HDD Type" over the gap to "1 Low Level Formatting"
      {"Up Enter", 4, 2},        // and back
      {"Up Enter", 0, 5},        // Up on the first item selects the last
      {"Down Enter", 5, 0},      // Down on the last selects the first
      {"Down Down Down Down Down Enter", 0, 0},  // round the five items
      {"Up Up Up Enter", 5, 1},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    EXPECT_EQ(Run(c.keys, c.start), kKeyEnter) << c.keys;
    EXPECT_EQ(selection, c.selection) << c.keys << " from " << c.start;
  }
}

TEST_F(MenuTest, TheBarMovesRowByRowAndTheOldRowComesBack) {
  size_t blocks = HeapBlocksInUse();
  Run("Down Down Down Up s", 1);
  ASSERT_EQ(WaitCount(), 5u);
  int expected[] = {1, 2, 4, 5, 4};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(BarRow(PageAtWait(i)), expected[i]) << "at wait " << i;
  // The gap row is blank in the menu's attribute all along.
  EXPECT_EQ(CellText(PageAtWait(2), kX, kY + 3, kItemWidth), Repeat(kItemWidth, ' '));
  EXPECT_EQ(HeapBlocksInUse(), blocks);
}

TEST_F(MenuTest, OnlyKeysOfTheSetEndTheMenu) {
  // x, Del, Backspace and F1 are not in set 2 and change nothing.
  EXPECT_EQ(Run("x Del Bksp F1 a", 0), 'a');
  EXPECT_EQ(WaitCount(), 5u);
  EXPECT_EQ(selection, 0);
  StartScreenTest();
  EXPECT_EQ(Run("Down Esc", 0), kKeyEsc);
  EXPECT_EQ(selection, 1);
  StartScreenTest();
  ScriptKeys("Esc Esc Enter");
  selection = 0;
  EXPECT_EQ(RunMenu(0, &selection, kFormatTypeItems, kX, kY, 1, kAttrWindow), kKeyEnter);
  EXPECT_EQ(WaitCount(), 3u);
}

TEST_F(MenuTest, ItemsAlreadyOnScreenAreNotDrawnAgain) {
  Run("Enter", 0, kMenuItemsDrawn);
  const TextPage& page = PageAtWait(0);
  // Only the bar's row changed: its characters are the background's, its attributes swapped.
  EXPECT_EQ(CellText(page, kX, kY, kItemWidth), Repeat(kItemWidth, '\xB1'));
  EXPECT_EQ(CellAttributes(page, kX, kY, kItemWidth), Repeat(kItemWidth, '\x72'));
  EXPECT_EQ(CellText(page, kX, kY + 1, kItemWidth), Repeat(kItemWidth, '\xB1'));
  EXPECT_EQ(CellAttributes(page, kX, kY + 1, kItemWidth), Repeat(kItemWidth, '\x27'));
}

TEST_F(MenuTest, HighlightPatternPaintsTheBarAndIsDroppedAfterwards) {
  static const uint16_t kPattern[] = {0x00F0, 0x001F, 0x004E, 0xFFFF};
  highlightPattern = kPattern;
  Run("Down Enter", 0);
  EXPECT_EQ(highlightPattern, nullptr);
  std::string expected = "\xF0\x1F" + Repeat(kItemWidth - 2, '\x4E');
  EXPECT_EQ(CellAttributes(PageAtWait(0), kX, kY, kItemWidth), expected);
  // The row the bar left has its own attributes back; the pattern is used again on the new row.
  EXPECT_EQ(CellAttributes(PageAtWait(1), kX, kY, kItemWidth), Repeat(kItemWidth, '\x70'));
  EXPECT_EQ(CellAttributes(PageAtWait(1), kX, kY + 1, kItemWidth), expected);

  // The next menu, with no pattern set, swaps the nibbles again.
  StartScreenTest();
  Run("Enter", 0);
  EXPECT_EQ(BarRow(PageAtWait(0)), 0);
}

TEST_F(MenuTest, MenuInWindowCentresOverTheStoredWidth) {
  const char* const lines[] = {"0123456789012345678", "", " ", " ", ""};
  const char* const items[] = {" Yes ", " No  ", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, 10, 4, kAttrWindow);
  ASSERT_EQ(window.width, 22);
  ScriptKeys("Down Enter");
  selection = 0;
  EXPECT_EQ(MenuInWindow(0, &selection, items, kCentre, 3, &window, 0, kAttrWindow), kKeyEnter);
  EXPECT_EQ(selection, 1);
  // (22 - 5) / 2 = 8 columns in from the frame.
  EXPECT_EQ(CellText(BiosPage(), 18, 7, 5), " Yes ");
  EXPECT_EQ(CellText(BiosPage(), 18, 8, 5), " No  ");
  EXPECT_EQ(CellAttributes(BiosPage(), 18, 8, 5), Repeat(5, '\x07'));
  CloseWindow(&window);
}
}  // namespace
