// The drive scan and the unit list lines.
#include "formatter/device/unit_list.h"

#include <cstring>

#include "formatter/device/driver_io.h"
#include "formatter/device/requests.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr uint16_t kIdentBlockSize = 32;
constexpr size_t kVersionMajor = 22;
constexpr size_t kVersionMinor = 23;
// The oldest driver whose requests the formatter knows: 1.23.
constexpr uint8_t kOldestMajor = 1;
constexpr uint8_t kOldestMinor = 0x17;

constexpr size_t kNameOffset = 3;
constexpr size_t kNameColumn = 20;
constexpr size_t kNameWidth = 24;
constexpr size_t kLabelColumn = 1;
constexpr size_t kLabelWidth = 17;
constexpr size_t kLetterColumn = 57;

bool DriverNewEnough(const uint8_t* driverIdent) {
  uint8_t major = driverIdent[kVersionMajor];
  uint8_t minor = driverIdent[kVersionMinor];
  return major > kOldestMajor || (major == kOldestMajor && minor >= kOldestMinor);
}

// The address the list groups by and labels: SCSI host adapter and ID in one word, the
// IDE position, or the slot. Other kinds are not units the formatter treats.
bool UnitAddress(uint16_t kind, uint8_t hostAdapter, uint8_t target, uint8_t slot,
                 uint16_t* address) {
  switch (kind) {
    case kKindScsi: *address = static_cast<uint16_t>(hostAdapter * 256 + target); return true;
    case kKindIde: *address = target; return true;
    case kKindSlot: *address = slot; return true;
    default: return false;
  }
}

// Digits of the label. Wide SCSI buses have IDs up to 15, which show as A to F so the
// label keeps its width; anything larger shows as "?".
char LabelDigit(unsigned value) {
  if (value <= 9) return static_cast<char>('0' + value);
  if (value <= 15) return static_cast<char>('A' + value - 10);
  return '?';
}

void WriteLabel(const UnitEntry& entry, char* label) {
  std::memset(label, ' ', kLabelWidth);
  label[kLabelWidth - 1] = ':';
  switch (entry.kind) {
    case kKindScsi:
      std::memcpy(label, "HA#0 - SCSI ID 0:", kLabelWidth);
      label[3] = LabelDigit(entry.address >> 8);
      label[15] = LabelDigit(entry.address & 0xFF);
      break;
    case kKindIde: {
      static const char* const kPositions[4] = {"PM", "PS", "SM", "SS"};
      if (entry.address < 4) {
        std::memcpy(label, kPositions[entry.address], 2);
      } else {
        // Positions beyond the two channels' master and slave are not IDE units any
        // PC has; name them plainly rather than as one of the four.
        std::memcpy(label, "IDE ", 4);
        label[4] = LabelDigit(entry.address);
      }
      break;
    }
    case kKindSlot:
      std::memcpy(label, "Slot ", 5);
      label[5] = LabelDigit(entry.address);
      break;
  }
}

// The unit's name: its identification text from byte 3, at most 24 characters, kept
// within the block even when the driver left out the terminating NUL.
void WriteName(const uint8_t* ident, char* field) {
  for (size_t i = 0; i < kNameWidth && kNameOffset + i < kUnitIdentSize; ++i) {
    uint8_t c = ident[kNameOffset + i];
    if (c == 0) break;
    field[i] = static_cast<char>(c);
  }
}


void WriteLetters(uint16_t firstDrive, uint16_t lastDrive, uint16_t driveCount, char* field) {
  field[0] = DriveLetter(firstDrive);
  field[1] = ':';
  if (driveCount < 2) return;
  field[2] = driveCount == 2 ? ',' : '~';
  field[3] = DriveLetter(lastDrive);
  field[4] = ':';
}

bool SameUnit(const UnitEntry& a, const UnitEntry& b) {
  return a.kind == b.kind && a.address == b.address;
}
}  // namespace

void ScanUnits(uint16_t bootDrive, UnitScan* scan) {
  scan->count = 0;
  // Drive 0 is the default drive: another name for a drive that is also scanned under
  // its own number. The formatter runs from the boot drive, so listing drive 0 would
  // offer the boot drive under the letter "@", or a unit twice.
  for (uint16_t drive = 1; drive <= kLastDriveNumber; ++drive) {
    uint8_t driverIdent[kIdentBlockSize];
    uint16_t kind = 0;
    if (GetDriverIdent(static_cast<uint8_t>(drive), driverIdent, &kind) != 0) continue;
    if (drive == bootDrive) continue;
    if (!DriverNewEnough(driverIdent)) continue;
    uint8_t* ident = scan->idents[scan->count];
    if (GetUnitIdent(drive, ident) != 0) continue;
    uint8_t hostAdapter = 0, target = 0, slot = 0;
    if (GetUnitAddress(drive, &hostAdapter, &target, &slot) != 0) continue;
    uint16_t address = 0;
    if (!UnitAddress(kind, hostAdapter, target, slot, &address)) continue;
    scan->entries[scan->count] = UnitEntry{drive, address, kind};
    ++scan->count;
  }
}

void BuildUnitLines(const UnitScan& scan, UnitList* list) {
  list->count = 0;
  uint16_t index = 0;
  while (index < scan.count) {
    const UnitEntry& first = scan.entries[index];
    uint16_t run = 1;
    while (index + run < scan.count && SameUnit(scan.entries[index + run], first)) ++run;
    if (list->count < kMaxListLines) {
      char* line = list->lines[list->count];
      std::memset(line, ' ', kListLineLength);
      line[kListLineLength] = '\0';
      WriteLabel(first, line + kLabelColumn);
      WriteName(scan.idents[index], line + kNameColumn);
      WriteLetters(first.drive, scan.entries[index + run - 1].drive, run, line + kLetterColumn);
      list->firstEntry[list->count] = index;
    }
    ++list->count;
    index = static_cast<uint16_t>(index + run);
  }
}
