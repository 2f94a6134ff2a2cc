// The capacity window of the partition editor: the size of a new partition typed in whole
// megabytes, or 'A' for the largest that the free space gives, and the region taken for it.
#include <cstdio>
#include <cstring>

#include "formatter/formats/fat_layout.h"
#include "formatter/formats/partition_list.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/status.h"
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

// In AT mode a region is whole cylinders, rounded up from the figure typed; where that would
// make the row show 1024 MB or more (a figure the window refuses), it is rounded down instead,
// so that what the row shows is always a figure Enter takes.
uint32_t CylindersForFigure(uint32_t wanted) {
  uint32_t cylinder = uint32_t{heads} * sectorsPerTrack;
  if (cylinder == 0) return wanted;
  uint64_t up = (uint64_t{wanted} + cylinder - 1) / cylinder * cylinder;
  if (up <= UINT32_MAX && BlocksToMegabytes(static_cast<uint32_t>(up)) < kFatVolumeMegabyteLimit) {
    return static_cast<uint32_t>(up);
  }
  return wanted / cylinder * cylinder;
}

// Whether a figure of `megabytes` gives a partition whose FAT volume the builder makes, with
// the blocks it asks for in *wanted. A figure of 1024 MB or more cannot be one, and refusing
// it before the multiplication also keeps m x 2^20 inside 32 bits; below that the region, as
// AllocateExtent will round it, decides.
bool FigureMakesFatVolume(uint16_t mode, uint64_t megabytes, uint32_t* wanted) {
  if (megabytes >= kFatVolumeMegabyteLimit) return false;
  *wanted = static_cast<uint32_t>((megabytes << 20) / CurrentUnit.blockLength);
  if (mode == kEditorModeAt) *wanted = CylindersForFigure(*wanted);
  return *wanted != 0 && RegionFitsFatVolume(mode, *wanted) != 0;
}

// Takes the region for `megabytes`. 0 with *size and *start set; otherwise a message has been
// shown and nothing is taken: 31 for a figure no FAT volume can have (the space may well be
// there), 13 when the free space is not. So no flow is ever handed a partition it cannot
// format.
uint16_t TakeRegion(uint16_t mode, uint64_t megabytes, uint32_t* size, uint32_t* start) {
  uint32_t wanted = 0;
  if (!FigureMakesFatVolume(mode, megabytes, &wanted)) {
    ShowMessage(kMessagePartitionTooLarge);
    return kStatusNoFreeSpace;
  }
  if (AllocateExtent(mode, &wanted, start) != kStatusOk) {
    ShowMessage(kMessageNoSpace);
    return kStatusNoFreeSpace;
  }
  *size = wanted;
  return kStatusOk;
}

// The figure 'A' offers for a largest free extent of `largest` blocks: its whole megabytes.
// The medium's free area can be larger than one FAT partition can be (every 1.3 GB and
// 2.3 GB medium is), and offering the whole of it would only have Enter refuse it with
// "Not enough space"; so past the builder's limit 'A' offers the largest figure that Enter
// takes. The rules are the ones Enter applies, asked directly; a larger figure gives a
// larger region, so the largest accepted one is found by halving.
uint32_t OfferedFigure(uint16_t mode, uint32_t largest) {
  uint32_t figure = BlocksToMegabytes(largest);
  uint32_t wanted = 0;
  if (FigureMakesFatVolume(mode, figure, &wanted)) return figure;
  uint32_t taken = 0;  // accepted, or 0 (which Enter ignores) when nothing is
  uint32_t refused = figure;
  while (refused - taken > 1) {
    uint32_t middle = taken + (refused - taken) / 2;
    if (FigureMakesFatVolume(mode, middle, &wanted)) {
      taken = middle;
    } else {
      refused = middle;
    }
  }
  return taken;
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
