// The "[ PARTITION TABLE ]" screen: the ten rows of the partition list, where the user
// creates and deletes partitions before the calling flow writes anything. AT mode keeps
// the rows contiguous from row 0 and lets only the last one go; NSR mode takes any row.
#include <cstdio>
#include <cstring>

#include "formatter/shell/partition_editor.h"

#include "formatter/core/status.h"
#include "formatter/formats/partition_list.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kEditorRow = 1;
constexpr uint8_t kAttrEditor = 0x30;
constexpr uint8_t kAttrRowNumber = 0x3F;

constexpr uint16_t kFirstRowLine = 4;  // window row of partition row 0
constexpr uint16_t kEndItemLine = 14;  // window row of "   Done" / "   Quit"
constexpr uint16_t kListColumn = 1;
constexpr uint16_t kNumberColumn = 6;
constexpr uint16_t kLabelColumn = 13;
constexpr uint16_t kOsNameColumn = 33;
constexpr uint16_t kSizeColumn = 69;
constexpr uint16_t kEditorKeys = 4;  // Enter, Esc, Del
constexpr uint16_t kDoneItem = kPartitionRows;

const char kBlankRow[] = "                                                                            ";
static_assert(sizeof kBlankRow - 1 == 76, "a row spans the window's inner width");

const char* const kEditorLines[] = {
    "                             [ PARTITION TABLE ]                            ",
    "    NO      Volume Label         OS Name                          Size(MB)  ",
    " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",
    "",
    "",
};

// The rows drawn by DrawPartitionRows are the menu's items; the bar is seven cells wide.
const char* const kRowItems[] = {
    "     0", "     1", "     2", "     3", "     4", "     5", "     6", "     7", "     8", "     9",
    "   Done", "", "",
};
const char* const kQuitItems[] = {"   Quit", "", ""};
const uint16_t kBarPattern[] = {0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0xFFFF};

void PutMegabytes(const WindowRec* window, uint16_t line, uint8_t attribute, uint32_t blocks) {
  char text[12];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(BlocksToMegabytes(blocks)));
  PutStringInWindow(kSizeColumn, line, window, attribute, text);
}

// A field of the record as a string, whatever bytes a medium put into it.
void PutField(const WindowRec* window, uint16_t column, uint16_t line, const char* field, size_t length) {
  char text[16];
  std::memcpy(text, field, length);
  text[length] = '\0';
  PutStringInWindow(column, line, window, kAttrEditor, text);
}

// Row r in use, Enter or Del: asks, then deletes it and gives its space back.
void DeleteRow(uint16_t mode, uint16_t r) {
  if (!RowMayBeDeleted(mode, r)) {
    ShowMessage(kMessageCannotChangePartition);
    return;
  }
  uint16_t choice = 0;
  if (ChoiceDialog(kDialogDeletePartition, kChoiceYesNo, &choice) != 0 || choice != 0) return;
  PartitionInfo record;
  GetPartition(r, &record);
  record.number = -1;
  // A region the full free-extent list cannot take back stays a partition.
  if (PutPartition(r, &record) != kStatusOk) ShowMessage(kMessageCannotChangePartition);
}

// Row r empty, Enter: a capacity, then a label, and the row is created.
void CreateRow(uint16_t mode, uint16_t r, const WindowRec* window) {
  if (!RowMayBeCreated(mode, r)) {
    ShowMessage(kMessageCannotChangePartition);
    return;
  }
  uint32_t size = 0;
  uint32_t start = 0;
  if (AskCapacity(mode, &size, &start) != kKeyEnter) return;
  uint16_t line = kFirstRowLine + r;
  PutStringInWindow(kOsNameColumn, line, window, kAttrListHighlight, "DOS");
  PutMegabytes(window, line, kAttrListHighlight, size);
  char label[12] = "           ";
  AskVolumeLabel(label);
  StoreNewPartition(r, size, start, label);
}

// The answers on leaving; the first two are the editor's results.
enum : uint16_t {
  kLeaveApply = 0,
  kLeaveQuit = 1,
  kLeaveBackToList = 2,
};

// With changes: " Register " applies them, anything else quits. Without: " Yes " quits,
// anything else goes back to the list.
uint16_t AskLeave() {
  uint16_t choice = 0;
  if (HasChanges() != 0) {
    bool apply = ChoiceDialog(kDialogChangeToNew, kChoiceRegisterAbort, &choice) == 0 && choice == 0;
    return apply ? kLeaveApply : kLeaveQuit;
  }
  bool quit = ChoiceDialog(kDialogQuitEditing, kChoiceYesNo, &choice) == 0 && choice == 0;
  return quit ? kLeaveQuit : kLeaveBackToList;
}
}  // namespace

void DrawPartitionRows(int16_t* rowMarkers, const WindowRec* window, uint16_t cannotAdd) {
  for (uint16_t i = 0; i < kPartitionRows; ++i) {
    const PartitionInfo& row = partitions[i];
    uint16_t line = kFirstRowLine + i;
    PutStringInWindow(kListColumn, line, window, kAttrEditor, kBlankRow);
    char number[2] = {static_cast<char>('0' + i), '\0'};
    PutStringInWindow(kNumberColumn, line, window, kAttrRowNumber, number);
    rowMarkers[i] = row.number;
    if (row.number == -1) continue;
    PutField(window, kLabelColumn, line, row.label, sizeof row.label - 1);
    PutField(window, kOsNameColumn, line, row.osName, sizeof row.osName - 1);
    PutMegabytes(window, line, kAttrEditor, row.size);
  }
  const char* endItem = cannotAdd != 0 ? kQuitItems[0] : kRowItems[kDoneItem];
  PutStringInWindow(kListColumn, kEndItemLine, window, kAttrEditor, endItem);
}

uint16_t PartitionEditor(uint16_t mode, uint16_t cannotAdd) {
  WindowRec window;
  OpenWindow(kWindowNoSave, &window, kEditorLines, kCentre, kEditorRow, kAttrEditor);
  int16_t markers[kPartitionRows];
  uint16_t selection = 0;
  for (;;) {
    DrawPartitionRows(markers, &window, cannotAdd);
    if (cannotAdd != 0) {
      // The user can only look.
      uint16_t only = 0;
      highlightPattern = kBarPattern;
      MenuInWindow(kMenuItemsDrawn, &only, kQuitItems, kListColumn, kEndItemLine, &window, kEditorKeys, kAttrEditor);
      CloseWindow(&window);
      return 1;
    }
    highlightPattern = kBarPattern;
    uint16_t key = MenuInWindow(kMenuItemsDrawn, &selection, kRowItems, kListColumn, kFirstRowLine, &window,
                                kEditorKeys, kAttrEditor);
    if (selection == kDoneItem || key == kKeyEsc) {
      uint16_t leave = AskLeave();
      if (leave == kLeaveBackToList) continue;
      CloseWindow(&window);
      return leave;
    }
    if (markers[selection] != -1) {
      DeleteRow(mode, selection);
    } else if (key == kKeyEnter) {
      CreateRow(mode, selection, &window);
    }
    // Del on an empty row does nothing.
  }
}
