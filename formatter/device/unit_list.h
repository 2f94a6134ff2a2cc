// The drive scan and the lines of the "Select a Drive Unit" list: which DOS drives the MO
// device driver serves, and one list line per physical unit with its attachment, its name
// and the drive letters it owns.
#pragma once
#include <cstdint>

constexpr uint16_t kMaxUnitEntries = 26;
constexpr uint16_t kUnitIdentSize = 55;
constexpr uint16_t kMaxListLines = 10;
constexpr uint16_t kListLineLength = 63;

enum : uint16_t {
  kKindScsi = 1,
  kKindIde = 2,
  kKindSlot = 4,
};

// One DOS drive that passed the scan. address: host adapter x 256 + SCSI ID for SCSI, the
// IDE position 0..3, or the slot number.
struct UnitEntry {
  uint16_t drive;
  uint16_t address;
  uint16_t kind;
};

// The scan's result in ascending drive order, each entry with the unit's identification
// block (its name as NUL-terminated text from byte 3 on).
struct UnitScan {
  UnitEntry entries[kMaxUnitEntries];
  uint8_t idents[kMaxUnitEntries][kUnitIdentSize];
  uint16_t count;
};

// Asks every drive number for the driver, its version, the unit's identification and
// address; keeps the drives of units the formatter can treat, never `bootDrive`.
void ScanUnits(uint16_t bootDrive, UnitScan* scan);

// The list lines, one per run of adjacent entries with the same kind and address. Lines
// beyond the tenth are counted in `count` but not kept.
struct UnitList {
  char lines[kMaxListLines][kListLineLength + 1];
  uint16_t firstEntry[kMaxListLines];
  uint16_t count;
};
void BuildUnitLines(const UnitScan& scan, UnitList* list);
