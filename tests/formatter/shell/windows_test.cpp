// Framed windows on the text page: frame, separator, shadow, centring, the saved screen
// and what happens when nothing is saved.
#include "formatter/shell/windows.h"

#include <gtest/gtest.h>

#include "formatter/core/heap.h"
#include "formatter/shell/screen.h"
#include "support/window_check.h"

namespace {
// Checks framed windows by opening each one over a painted text page and comparing the window
// record and the cells on the page with what was asked for. Most tests then close the window and
// compare the page again: a window that saved what it covered must give it back, and one that
// saved nothing must stay. The heap's fault setting is shared by the tests, so the fixture clears
// it around each one. A separate table test checks which keys belong to which key set.
class WindowTest : public PaintedScreenTest {
 protected:
  void SetUp() override {
    HeapSetFault(0, false);
    PaintedScreenTest::SetUp();
  }
  void TearDown() override { HeapSetFault(0, false); }
};

TEST_F(WindowTest, TwoGroupsWithShadowAndTheScreenComesBack) {
  // An empty string ends each group: the first group is two lines, the second is "abc".
  const char* const lines[] = {"Title line", "Second", "", "abc", ""};
  // Counted before the window opens, so a save buffer that the close fails to release shows up as
  // a difference.
  size_t blocks = HeapBlocksInUse();
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, 10, 5, kAttrWindow);

  EXPECT_EQ(window.x, 10);
  EXPECT_EQ(window.y, 5);
  EXPECT_EQ(window.width, 13);  // 10 + 2 frames + shadow
  EXPECT_EQ(window.height, 7);  // 3 rows + separator + 2 frames + shadow
  ASSERT_NE(window.saved, nullptr);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {10, 5, {"Title line", "Second", kSeparatorRow, "abc"}, kAttrWindow, true}));
  // Outside the window and its shadow the background stays: the top right cell beside
  // the frame and the bottom left cell under it.
  EXPECT_EQ(CellText(BiosPage(), 22, 5, 1), "\xB1");
  // The frame covers rows 5 to 10, so row 11 is the shadow's row; the shadow starts further right
  // than column 10.
  EXPECT_EQ(CellText(BiosPage(), 10, 11, 1), "\xB1");
  // A shadow that changed only the colour would pass the character check alone.
  EXPECT_EQ(CellAttributes(BiosPage(), 10, 11, 1), "\x27");

  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), background));
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  EXPECT_EQ(window.saved, nullptr);
}

TEST_F(WindowTest, CentredWithoutShadow) {
  // The second group is empty, so no separator is drawn and the height is one line plus two
  // frames.
  const char* const lines[] = {"1234567", "", ""};
  WindowRec window;
  OpenWindow(0, &window, lines, kCentre, 2, 0x4E);
  EXPECT_EQ(window.x, 35);  // (80 - 9) / 2
  EXPECT_EQ(window.width, 9);
  EXPECT_EQ(window.height, 3);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {35, 2, {"1234567"}, 0x4E, false}));
  // The window covers columns 35 to 43; a shadow would fall on column 44 from the second row down.
  EXPECT_EQ(CellText(BiosPage(), 44, 3, 1), "\xB1");
  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(WindowTest, NoFirstGroupPutsTheSeparatorUnderTheTopFrame) {
  const char* const lines[] = {"", "only", "below", ""};
  WindowRec window;
  OpenWindow(0, &window, lines, 0, 0, kAttrWindow);
  // Separator, two lines and two frames make 5: an empty first group still gets its separator,
  // unlike an empty second group.
  EXPECT_EQ(window.height, 5);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {0, 0, {kSeparatorRow, "only", "below"}, kAttrWindow, false}));
  CloseWindow(&window);
}

TEST_F(WindowTest, WindowThatSavesNothingStays) {
  const char* const lines[] = {"stays", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow | kWindowNoSave, &window, lines, 30, 12, kAttrWindow);
  EXPECT_EQ(window.saved, nullptr);
  // Nothing saved, so the stored size is the window's own.
  EXPECT_EQ(window.width, 7);
  // The shadow is drawn but not counted here; a saved window would have stored 8 by 4.
  EXPECT_EQ(window.height, 3);
  TextPage shown = BiosPage();
  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), shown));
  EXPECT_TRUE(WindowIsShown(BiosPage(), {30, 12, {"stays"}, kAttrWindow, true}));
}

TEST_F(WindowTest, DryHeapDrawsTheWindowAllTheSame) {
  // Makes the allocation for the saved screen fail; TearDown clears the setting.
  HeapSetFault(1, false);
  const char* const lines[] = {"no memory", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, 3, 3, kAttrWindow);
  EXPECT_EQ(window.saved, nullptr);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {3, 3, {"no memory"}, kAttrWindow, true}));
  CloseWindow(&window);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {3, 3, {"no memory"}, kAttrWindow, true}));
}

TEST_F(WindowTest, ShadowBelowTheLastRowIsOffThePage) {
  // Thirteen lines at row 10 make a window of rows 10 to 24; its shadow row is row 25.
  const char* const lines[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, kCentre, 10, kAttrWindow);
  // The stored height still counts the shadow row, although row 25 is past the page's last row,
  // 24.
  EXPECT_EQ(window.height, 16);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {38, 10, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"},
                                         kAttrWindow, true}));
  EXPECT_EQ(CellText(BiosPage(), 38, 24, 3), "\xC8\xCD\xBC");
  CloseWindow(&window);
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(WindowTest, NestedWindowsCloseInReverseOrder) {
  const char* const outer[] = {"outer window text", "", ""};
  const char* const inner[] = {"in", "", ""};
  WindowRec first, second;
  OpenWindow(kWindowShadow, &first, outer, 5, 5, kAttrWindow);
  TextPage withOuter = BiosPage();
  // The inner window covers rows 6 to 8 and so crosses the outer's bottom frame at row 7. Its
  // saved cells include parts of the outer window, which closing in the wrong order would put back
  // on the page.
  OpenWindow(kWindowShadow, &second, inner, 8, 6, kAttrMessage);
  CloseWindow(&second);
  EXPECT_TRUE(SamePage(BiosPage(), withOuter));
  CloseWindow(&first);
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(WindowTest, PutStringInWindowCountsFromTheFrameCorner) {
  const char* const lines[] = {"          ", "", ""};
  WindowRec window;
  OpenWindow(0, &window, lines, 20, 4, kAttrWindow);
  // Column 2 and row 1 are added to the corner at 20, 4, giving 22, 5; position 0, 0 would be the
  // frame itself.
  PutStringInWindow(2, 1, &window, 0x7F, "hi");
  EXPECT_EQ(CellText(BiosPage(), 22, 5, 2), "hi");
  EXPECT_EQ(CellAttributes(BiosPage(), 22, 5, 2), "\x7F\x7F");
  CloseWindow(&window);
}

TEST(KeySetTest, Membership) {
  struct Case {
    uint16_t set;
    uint16_t key;
    uint16_t in;
  } cases[] = {
      {0, kKeyEnter, 1}, {0, kKeyEsc, 1},   {0, 'a', 0},        {1, kKeyEnter, 1}, {1, kKeyEsc, 0},
      {2, 'S', 1},       {2, 's', 1},       {2, 'n', 1},        {2, 'A', 1},       {2, '1', 1},
      {2, '2', 1},       {2, '3', 0},       {2, kKeyDel, 0},    {3, 'a', 1},       {3, 'S', 0},
      {4, kKeyDel, 1},   {4, kKeyEsc, 1},   {4, 0x0053, 0},     {9, kKeyEsc, 1},   {9, 'S', 0},
      {0, 0x1C0D, 0},
  };
  // The result is compared with exactly 1 or 0, so another nonzero value for a member fails.
  for (const Case& c : cases) EXPECT_EQ(IsKeyInSet(c.set, c.key), c.in) << c.set << " " << std::hex << c.key;
}
}  // namespace
