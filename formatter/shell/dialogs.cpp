// The choice dialogs with their choice lists, and the volume-label input.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/dos/drive_letter.h"

const char* const kFormatTypeItems[] = {
    "   S Super Floppy         ",
    "   N NSR                  ",
    "   A AT HDD Type          ",
    "",
    "   1 Low Level Formatting ",
    "   2 Drive Select Menu    ",
    "",
    "",
};

namespace {
constexpr uint16_t kDialogRow = 10;

// Each dialog's second group is two one-blank lines that the choice menu is drawn over.
// Dialogs 0 and 1 are the last question before a whole medium is erased: the unit's drive
// letter and a colon are written into the blanks after "drive" before each use.
char formatQuestion[] = "About to format disk in drive          ";
char lowLevelQuestion[] = "About to low level format disk in drive      ";
constexpr size_t kFormatLetterPosition = 30;
constexpr size_t kLowLevelLetterPosition = 40;
const char* const kFormatDialog[] = {formatQuestion, "All existing data on disk will be lost.", "", " ", " ", ""};
const char* const kLowLevelDialog[] = {
    lowLevelQuestion,
    "All the existing data on disk will be lost.  ",
    "This will take approximately 8 to 12 minutes.",
    "",
    " ",
    " ",
    "",
};
const char* const kDeletePartitionDialog[] = {" Delete the partition? ", "", " ", " ", ""};
const char* const kChangeToNewDialog[] = {" Do you change to the new? ", "", " ", " ", ""};
const char* const kQuitEditingDialog[] = {
    "Partition Information is not chenged.", "  Do you quit editting partitions?   ", "", " ", " ", ""};

struct Dialog {
  const char* const* lines;
  uint16_t textLines;  // the first group, above the separator
};
const Dialog kDialogs[] = {
    {kFormatDialog, 2},          {kLowLevelDialog, 3}, {kDeletePartitionDialog, 1},
    {kChangeToNewDialog, 1},     {kQuitEditingDialog, 2},
};

const char* const kExecuteAbort[] = {" Execute ", " Abort   ", "", ""};
const char* const kYesNo[] = {" Yes ", " No  ", "", ""};
const char* const kRegisterAbort[] = {" Register ", " Abort    ", "", ""};
const char* const kNoItems[] = {"", ""};

// By choice list number; the lists made at run time start empty.
const char* const* choiceLists[] = {
    kNoItems, kNoItems, kFormatTypeItems, kExecuteAbort, kYesNo, kRegisterAbort, kNoItems, kNoItems,
};
constexpr uint16_t kChoiceListCount = sizeof choiceLists / sizeof choiceLists[0];

const char* const kVolumeLabelLines[] = {
    "Input volume label (11 characters, ENTER for none)?",
    "",
    "                   [           ]                   ",
    "",
};
constexpr uint16_t kVolumeLabelWidth = 11;

// The first drive letter of the selected unit; blanks while no unit is selected.
void PutDriveLetter(char* question, size_t position) {
  uint16_t drive = CurrentUnit.drive;
  bool named = drive >= 1 && drive <= 26;
  question[position] = named ? DriveLetter(drive) : ' ';
  question[position + 1] = named ? ':' : ' ';
}
}  // namespace

void SetChoiceList(uint16_t choiceList, const char* const* items) {
  if (choiceList < kChoiceListCount) choiceLists[choiceList] = items != nullptr ? items : kNoItems;
}

uint16_t ChoiceDialog(uint16_t dialog, uint16_t choiceList, uint16_t* selection) {
  // Only the dialogs above are ever asked for; a number past them does not read past the table.
  const Dialog& chosen = kDialogs[dialog < std::size(kDialogs) ? dialog : 0];
  if (chosen.lines == kFormatDialog) PutDriveLetter(formatQuestion, kFormatLetterPosition);
  if (chosen.lines == kLowLevelDialog) PutDriveLetter(lowLevelQuestion, kLowLevelLetterPosition);
  const char* const* items = choiceList < kChoiceListCount ? choiceLists[choiceList] : kNoItems;
  WindowRec window;
  OpenWindow(kWindowShadow, &window, chosen.lines, kCentre, kDialogRow, kAttrWindow);
  uint16_t key = MenuInWindow(0, selection, items, kCentre, chosen.textLines + 2, &window, 0, kAttrWindow);
  CloseWindow(&window);
  return key == kKeyEsc ? 1 : 0;
}

uint16_t InputDialog(char* buffer, uint16_t width) {
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kVolumeLabelLines, kCentre, kDialogRow, kAttrWindow);
  // The field lies on the bracket line, the first below the separator.
  EditFieldInWindow(kFieldCapitals, buffer, kCentre, 3, width, &window, 1, kAttrWindow);
  CloseWindow(&window);
  return 0;
}

uint16_t AskVolumeLabel(char* buffer) { return InputDialog(buffer, kVolumeLabelWidth); }
