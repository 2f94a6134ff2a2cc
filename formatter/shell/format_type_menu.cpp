// The format-type menu: the window, the hot-key column, the mark of the existing format
// and the mapping of the key that ended the menu.
#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kMenuRow = 10;
constexpr uint16_t kItemColumn = 7;
constexpr uint16_t kFirstItemRow = 4;
constexpr uint16_t kItemCount = 6;
constexpr uint16_t kHotKeyColumn = 10;
constexpr uint16_t kMarkColumn = 8;
constexpr uint16_t kFormatTypeKeys = 2;

const char* const kMenuLines[] = {
    "    Select the Format Type to Make    ",
    " The mark * shows the existing format.",
    "",
    " ", " ", " ", " ", " ", " ",
    "",
};

// The code Enter gives for each item index; the gap (index 3) is never selected.
constexpr uint16_t kItemCodes[kItemCount] = {
    kFormatSuperFloppy, kFormatNsr, kFormatAtHdd, kFormatBackToUnits, kFormatLowLevel, kFormatBackToUnits,
};

// The row of the mark for a detection result that names one format, or 0 for none.
uint16_t MarkRow(uint16_t existing) {
  switch (existing) {
    case kFormatSuperFloppy: return kFirstItemRow;
    case kFormatNsr: return kFirstItemRow + 1;
    case kFormatAtHdd: return kFirstItemRow + 2;
    default: return 0;
  }
}
}  // namespace

uint16_t FormatTypeMenu(uint16_t existing, uint16_t* type) {
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kMenuLines, kCentre, kMenuRow, kAttrWindow);
  for (uint16_t i = 0; i < kItemCount; ++i) {
    PutStringInWindow(kItemColumn, kFirstItemRow + i, &window, kAttrWindow, kFormatTypeItems[i]);
  }
  PaintRectAttr(window.x + kHotKeyColumn, window.y + kFirstItemRow, 1, kItemCount, kAttrHotKey);
  uint16_t markRow = MarkRow(existing);
  if (markRow != 0) PutStringInWindow(kMarkColumn, markRow, &window, kAttrWindow, "*");

  uint16_t selection = *type;
  uint16_t key = MenuInWindow(kMenuItemsDrawn, &selection, kFormatTypeItems, kItemColumn, kFirstItemRow, &window,
                              kFormatTypeKeys, kAttrWindow);
  CloseWindow(&window);

  switch (key) {
    case kKeyEnter: *type = kItemCodes[selection < kItemCount ? selection : kItemCount - 1]; break;
    case 'S':
    case 's': *type = kFormatSuperFloppy; break;
    case 'N':
    case 'n': *type = kFormatNsr; break;
    case 'A':
    case 'a': *type = kFormatAtHdd; break;
    case '1': *type = kFormatLowLevel; break;
    default: *type = kFormatBackToUnits; return 1;  // Esc or "2"
  }
  return 0;
}
