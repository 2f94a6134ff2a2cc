// The selected unit and the boot drive: written by unit selection and start-up, read by
// every format flow and by the screens that name the drive.
#pragma once
#include <cstdint>

// The selected unit. All ones while no unit is selected.
struct UnitRecord {
  uint16_t drive;        // DOS drive number of the driver requests (1 = A:)
  uint16_t address;      // host adapter x 256 + SCSI ID, IDE position 0..3, or slot number
  uint16_t kind;         // 1 SCSI, 2 IDE (ATAPI), 4 slot
  uint32_t blockCount;
  uint32_t blockLength;  // 512, 1024 or 2048
  uint16_t mediumType;
  uint8_t unitFlag;      // byte 4 of the unit information, refreshed at each pass
};
extern UnitRecord CurrentUnit;
void ResetCurrentUnit();

// The drive the computer started from (1 = A:), read once at start.
extern uint16_t bootDrive;
