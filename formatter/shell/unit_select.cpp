// Unit selection: the unit list window, the medium checks (medium_check.h) and the medium lock.
#include "formatter/shell/unit_select.h"

#include <cstring>

#include "formatter/core/status.h"
#include "formatter/device/medium_check.h"
#include "formatter/device/unit_list.h"
#include "formatter/formats/unit_steps.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kListRow = 10;
constexpr uint16_t kMenuRow = 3;
constexpr size_t kItemWidth = 68;
// The title's length less the two columns the menu keeps free beside the items.
constexpr size_t kItemTextLimit = 66;
constexpr uint16_t kSelectFirstTime = 1;

const char kListTitle[] = "                        Select a Drive Unit                         ";
}  // namespace

uint16_t UnitListScreen(const char* const* lines, uint16_t lineCount, uint16_t* selection) {
  // Both limits are checked before the arrays below are filled, since they are sized for
  // kMaxListLines lines.
  if (lineCount > kMaxListLines) {
    ShowMessage(kMessageTooManyDrives);
    return kStatusUnknown;
  }
  if (lineCount == 0) {
    ShowMessage(kMessageNoDrive);
    return kStatusUnknown;
  }

  // One item more than the lines, for " Quit"; the pointer list has two further places for the
  // empty strings that end the menu.
  char items[kMaxListLines + 1][kItemWidth + 1];
  const char* itemList[kMaxListLines + 3];
  for (uint16_t i = 0; i < lineCount; ++i) {
    std::memset(items[i], ' ', kItemWidth);
    items[i][kItemWidth] = '\0';
    size_t length = std::strlen(lines[i]);
    // The copy leaves out the terminator, so the blanks behind a short line stay and each unit's
    // item is 68 cells wide. A line of 70 characters is cut to 66.
    std::memcpy(items[i], lines[i], length < kItemTextLimit ? length : kItemTextLimit);
    itemList[i] = items[i];
  }
  std::strcpy(items[lineCount], " Quit");
  itemList[lineCount] = items[lineCount];
  itemList[lineCount + 1] = "";
  itemList[lineCount + 2] = "";

  // The title, the separator, and one blank row per item for the menu to draw on.
  const char* text[kMaxListLines + 5];
  uint16_t rows = 0;
  text[rows++] = kListTitle;
  text[rows++] = "";
  // The rows hold a blank because an empty string would end the window's group of lines. Counting
  // up to and including lineCount gives " Quit" its row.
  for (uint16_t i = 0; i <= lineCount; ++i) text[rows++] = " ";
  text[rows++] = "";
  text[rows++] = "";

  WindowRec window;
  OpenWindow(kWindowShadow, &window, text, kCentre, kListRow, kAttrWindow);
  // Window row 0 is the frame, 1 the title and 2 the separator, so the items start at row 3. Mode
  // 0 has the menu draw them itself, and key set 0 ends it on Enter or Esc.
  uint16_t key = MenuInWindow(0, selection, itemList, kCentre, kMenuRow, &window, 0, kAttrWindow);
  CloseWindow(&window);
  return key == kKeyEsc ? 1 : 0;
}

uint16_t SelectUnit(uint16_t* address, uint16_t* drive, uint16_t* kind, uint16_t* mediumType,
                    uint32_t* blockCount, uint32_t* blockLength, uint16_t* firstTime) {
  UnitScan scan;
  ScanUnits(bootDrive, &scan);
  // The unit selected last time goes back as it was taken.
  if (*firstTime != kSelectFirstTime) ReleaseUnit(*drive);

  UnitList list;
  BuildUnitLines(scan, &list);
  const char* lines[kMaxListLines];
  for (uint16_t i = 0; i < kMaxListLines; ++i) lines[i] = list.lines[i];

  for (;;) {
    uint16_t selection = 0;
    if (UnitListScreen(lines, list.count, &selection) != 0) return 1;
    if (selection == list.count) return 1;
    const UnitEntry& unit = scan.entries[list.firstEntry[selection]];

    // A medium that needs the unit's low-level format is taken for that format.
    UnitTake take = CheckUnit(unit.drive, true);
    if (!take.readable) continue;
    if (take.check.message != kMediumNoMessage) ShowMessage(take.check.message);
    if (!take.mayTake) continue;

    *firstTime = 0;
    LockUnit(unit.drive);
    *address = unit.address;
    *drive = unit.drive;
    *kind = unit.kind;
    *mediumType = take.mediumType;
    *blockCount = take.blockCount;
    *blockLength = take.blockLength;
    return take.check.verdict == kMediumNeedsLowLevel ? kStatusNeedsLowLevelFormat : kStatusOk;
  }
}
