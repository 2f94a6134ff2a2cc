// The unit information the driver replies to request 4 with: 20 bytes, of which the formatter
// reads the unit's address (host adapter, SCSI ID or IDE position, slot) and its unit flag.
#pragma once
#include <cstddef>
#include <cstdint>

// The reply's field offsets, as the driver packs them.
struct UnitInfoRecord {
  static constexpr size_t kHostAdapter = 1;
  static constexpr size_t kTarget = 2;  // SCSI ID or IDE position
  static constexpr size_t kUnitFlag = 4;
  static constexpr size_t kSlot = 19;
  static constexpr size_t kSize = 20;
};

// The fields the formatter uses.
struct UnitInfo {
  uint8_t hostAdapter;
  uint8_t target;
  uint8_t unitFlag;
  uint8_t slot;
};

inline UnitInfo DecodeUnitInfo(const uint8_t* reply) {
  return UnitInfo{reply[UnitInfoRecord::kHostAdapter], reply[UnitInfoRecord::kTarget],
                  reply[UnitInfoRecord::kUnitFlag], reply[UnitInfoRecord::kSlot]};
}
