// The capacity window of the partition editor: the size of a new partition typed in whole
// megabytes, or 'A' for the largest that the free space gives, and the region taken for it.
#include <cstdio>
#include <cstring>

#include "formatter/core/status.h"
#include "formatter/formats/partition_capacity.h"
#include "formatter/formats/partition_list.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/partition_editor.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kCapacityRow = 13;
constexpr uint16_t kFieldColumn = 3;
constexpr uint16_t kFieldRow = 5;
constexpr uint16_t kFieldWidth = 10;
constexpr uint16_t kFiguresColumn = 32;
constexpr uint16_t kMegabytesColumn = 35;  // "MB" after each figure
constexpr uint16_t kLargestRow = 5;
constexpr uint16_t kTotalRow = 6;
constexpr uint16_t kCapacityKeys = 3;  // Enter, Esc, 'A', 'a'

// Digits only; after an 'A' the field keeps the figure it shows.
constexpr uint16_t kFieldDigits = kFieldCapitals | kFieldNoLetters | kFieldNoUnderscore;
constexpr uint16_t kFieldDigitsKept = kFieldDigits | kFieldKeepText;

const char* const kCapacityLines[] = {
    " Input the Capacity (MB).            ",
    "      ESC: Quit                      ",
    "      'A': Select all available area ",
    "",
    " [          ]    Allocatable :    MB ",
    "         Totally Allocatable :    MB ",
    "",
};

// Up to three digits stand at column 32; a wider figure (media of 1000 MB or more) starts
// further left so that it ends where three digits end, just before "MB", and never covers it.
void PutFigure(const WindowRec* window, uint16_t row, uint32_t megabytes) {
  char text[12];
  int digits = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(megabytes));
  uint16_t column = kFiguresColumn;
  if (kFiguresColumn + digits > kMegabytesColumn) column = static_cast<uint16_t>(kMegabytesColumn - digits);
  PutStringInWindow(column, row, window, kAttrWindow, text);
}

// The figure typed into the field: its leading digits (typing never leaves a blank
// between digits). Ten digits can pass 32 bits, so it is taken wider.
uint64_t FieldValue(const char* field) {
  uint64_t value = 0;
  for (uint16_t i = 0; i < kFieldWidth && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(field[i] - '0');
  }
  return value;
}

void ShowInField(char* field, uint64_t value) {
  std::snprintf(field, kFieldWidth + 1, "%llu", static_cast<unsigned long long>(value));
}

// Takes the region for `megabytes`; otherwise shows why not (31 for a figure no FAT volume
// can have, 13 when the free space is not there) and takes nothing.
uint16_t TakeRegion(uint16_t mode, uint64_t megabytes, uint32_t* size, uint32_t* start) {
  uint16_t status = TakeRegionForFigure(mode, megabytes, size, start);
  if (status == kStatusPartitionTooLarge) ShowMessage(kMessagePartitionTooLarge);
  if (status == kStatusNoFreeSpace) ShowMessage(kMessageNoSpace);
  return status;
}
}  // namespace

uint16_t AskCapacity(uint16_t mode, uint32_t* size, uint32_t* start) {
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kCapacityLines, kCentre, kCapacityRow, kAttrWindow);
  uint32_t largest = 0;
  uint32_t total = 0;
  LargestFreeExtent(&largest);
  TotalFree(&total);
  PutFigure(&window, kLargestRow, BlocksToMegabytes(largest));
  PutFigure(&window, kTotalRow, BlocksToMegabytes(total));

  char field[kFieldWidth + 1] = "";
  uint16_t flags = kFieldDigits;
  for (;;) {
    uint16_t key = EditFieldInWindow(flags, field, kFieldColumn, kFieldRow, kFieldWidth, &window, kCapacityKeys,
                                     kAttrWindow);
    if (key == kKeyEsc) {
      CloseWindow(&window);
      return kKeyEsc;
    }
    bool selectAll = key == 'A' || key == 'a';
    flags = selectAll ? kFieldDigitsKept : kFieldDigits;
    if (field[0] == ' ') {
      // An empty field: 'A' offers the largest partition the free space gives; Enter waits.
      if (selectAll) ShowInField(field, OfferedFigure(mode, largest));
      continue;
    }
    uint64_t megabytes = FieldValue(field);
    if (selectAll) {
      ShowInField(field, megabytes);
      continue;
    }
    if (megabytes == 0) continue;
    if (TakeRegion(mode, megabytes, size, start) != kStatusOk) continue;
    CloseWindow(&window);
    return kKeyEnter;
  }
}
