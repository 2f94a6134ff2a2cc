// Checks a framed window on the text page cell by cell: double-line frame, text rows
// padded to the widest, separator rows, attribute of every frame cell, and the shadow.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/screen_test.h"

// A screen painted with the formatter's background, kept in `background` so a test can
// check what a window leaves behind.
class PaintedScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    background = BiosPage();
  }
  TextPage background;
};

// Stands for a separator row among the rows of ExpectWindow.
inline const std::string kSeparatorRow = "\x01separator";

struct ExpectedWindow {
  int x;
  int y;
  std::vector<std::string> rows;  // the text rows, as given to the window
  uint8_t attribute;
  bool shadow;
  // Rows (counted in `rows`) where a menu bar may stand: their inner cells' attributes
  // are not checked.
  std::vector<int> barRows = {};
};

inline int WindowWidth(const ExpectedWindow& w) {
  size_t widest = 0;
  for (const std::string& row : w.rows) {
    if (row != kSeparatorRow) widest = std::max(widest, row.size());
  }
  return static_cast<int>(widest) + 2;
}

inline ::testing::AssertionResult WindowIsShown(const TextPage& page, const ExpectedWindow& w) {
  int width = WindowWidth(w);
  int inner = width - 2;
  int height = static_cast<int>(w.rows.size()) + 2;
  std::vector<std::string> expected;
  expected.push_back("\xC9" + Repeat(inner, '\xCD') + "\xBB");
  for (const std::string& row : w.rows) {
    if (row == kSeparatorRow) {
      expected.push_back("\xCC" + Repeat(inner, '\xCD') + "\xB9");
    } else {
      expected.push_back("\xBA" + row + Repeat(inner - static_cast<int>(row.size()), ' ') + "\xBA");
    }
  }
  expected.push_back("\xC8" + Repeat(inner, '\xCD') + "\xBC");
  for (int r = 0; r < height && w.y + r < kPageRows; ++r) {
    std::string text = CellText(page, w.x, w.y + r, width);
    if (text != expected[r]) {
      return ::testing::AssertionFailure() << "row " << w.y + r << " is \"" << Utf8(text) << "\", not \""
                                           << Utf8(expected[r]) << "\"" << ShowPage(page);
    }
    bool bar = std::find(w.barRows.begin(), w.barRows.end(), r - 1) != w.barRows.end();
    std::string attributes = CellAttributes(page, w.x, w.y + r, width);
    if (bar) attributes = attributes.substr(0, 1) + attributes.substr(width - 1);
    if (attributes != Repeat(bar ? 2 : width, static_cast<char>(w.attribute))) {
      return ::testing::AssertionFailure() << "row " << w.y + r << " has other attributes" << ShowPage(page);
    }
  }
  if (w.shadow) {
    for (int r = w.y + 1; r <= w.y + height && r < kPageRows; ++r) {
      const TextCell& cell = page.cells[r][w.x + width];
      if (cell.character != ' ' || cell.attribute != 0x80) {
        return ::testing::AssertionFailure() << "no shadow at column " << w.x + width << " row " << r << ShowPage(page);
      }
    }
    int row = w.y + height;
    if (row < kPageRows && (CellText(page, w.x + 1, row, width) != Repeat(width, ' ') ||
                            CellAttributes(page, w.x + 1, row, width) != Repeat(width, '\x80'))) {
      return ::testing::AssertionFailure() << "no shadow on row " << row << ShowPage(page);
    }
  }
  return ::testing::AssertionSuccess();
}

// Every cell (character and attribute) of two pages alike.
inline ::testing::AssertionResult SamePage(const TextPage& actual, const TextPage& expected) {
  if (PageAsText(actual) == PageAsText(expected) &&
      PageAttributesAsHex(actual) == PageAttributesAsHex(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the page differs; it is:" << ShowPage(actual) << "and should be:"
                                       << ShowPage(expected);
}
