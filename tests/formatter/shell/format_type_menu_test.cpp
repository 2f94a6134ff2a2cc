// The format-type menu: its window, the hot-key column, the mark of the existing format,
// and the code and result each key gives.
#include <gtest/gtest.h>

#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/window_check.h"

namespace {
using FormatTypeMenuTest = PaintedScreenTest;

// The window is 40 wide at column 20, row 10; the items stand at window column 7.
constexpr int kX = 20;
constexpr int kFirstItemRow = 14;

std::string ItemRow(const std::string& item) { return Repeat(6, ' ') + item + Repeat(38 - 6 - static_cast<int>(item.size()), ' '); }

TEST_F(FormatTypeMenuTest, WindowItemsAndHotKeyColumn) {
  ScriptKeys("Down Enter");
  uint16_t type = 0;
  EXPECT_EQ(FormatTypeMenu(0, &type), 0);
  const TextPage& page = PageAtWait(0);
  EXPECT_TRUE(WindowIsShown(page, {kX, 10,
                                   {"    Select the Format Type to Make    ", " The mark * shows the existing format.",
                                    kSeparatorRow, ItemRow("   S Super Floppy         "),
                                    ItemRow("   N NSR                  "), ItemRow("   A AT HDD Type          "),
                                    ItemRow(""), ItemRow("   1 Low Level Formatting "),
                                    ItemRow("   2 Drive Select Menu    ")},
                                   kAttrWindow, true, {3, 4, 5, 6, 7, 8}}));
  // The bar on the first item; the hot-key column below it bright white.
  EXPECT_EQ(CellAttributes(page, kX + 7, kFirstItemRow, 26), Repeat(26, '\x07'));
  for (int row = kFirstItemRow + 1; row < kFirstItemRow + 6; ++row) {
    EXPECT_EQ(CellAttributes(page, kX + 7, row, 26), Repeat(3, '\x70') + "\x7F" + Repeat(22, '\x70')) << row;
  }
  // Once the bar has moved on, its first row has the hot-key colour back.
  EXPECT_EQ(CellAttributes(PageAtWait(1), kX + 10, kFirstItemRow, 1), "\x7F");
  EXPECT_EQ(CellText(page, kX + 8, kFirstItemRow, 1), " ");
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(FormatTypeMenuTest, MarkStandsOnlyForOneFormat) {
  struct Case {
    uint16_t existing;
    int markRow;  // -1: no mark
  } cases[] = {{1, kFirstItemRow}, {2, kFirstItemRow + 1}, {4, kFirstItemRow + 2}, {0, -1}, {3, -1}, {5, -1}, {9, -1},
               {0x100, -1}};
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys("Esc");
    uint16_t type = 0;
    FormatTypeMenu(c.existing, &type);
    const TextPage& page = PageAtWait(0);
    for (int row = kFirstItemRow; row < kFirstItemRow + 6; ++row) {
      EXPECT_EQ(CellText(page, kX + 8, row, 1), row == c.markRow ? "*" : " ") << c.existing << " row " << row;
    }
  }
}

TEST_F(FormatTypeMenuTest, KeysGiveCodes) {
  struct Case {
    const char* keys;
    uint16_t result;
    uint16_t type;
  } cases[] = {
      {"Enter", 0, 1},        {"Down Enter", 0, 2},       {"Down Down Enter", 0, 4},
      {"Down Down Down Enter", 0, 0x100}, {"Up Enter", 0, 0x200}, {"Up Up Enter", 0, 0x100},
      {"s", 0, 1},            {"S", 0, 1},                {"n", 0, 2},
      {"N", 0, 2},            {"a", 0, 4},                {"A", 0, 4},
      {"1", 0, 0x100},        {"2", 1, 0x200},            {"Esc", 1, 0x200},
      {"x 3 Del F1 Bksp Enter", 0, 1}, {"Down Down Down 2", 1, 0x200},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys(c.keys);
    uint16_t type = 0;
    EXPECT_EQ(FormatTypeMenu(0, &type), c.result) << c.keys;
    EXPECT_EQ(type, c.type) << c.keys;
    EXPECT_EQ(KeysLeft(), 0u) << c.keys;
  }
}
}  // namespace
