// Copying the boot drive's boot program into a boot sector on the medium, so that the
// first AT partition can start the system the computer started from.
#include <cstring>

#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/shell/heap.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/status.h"
#include "formatter/shell/windows.h"
#include "pc/bytes/fat_boot_sector.h"

namespace {
constexpr size_t kBootDriveBufferBytes = 2048;
constexpr uint16_t kNotReadyRow = 10;
constexpr size_t kDriveLetterColumn = 16;

enum CopySource : uint8_t { kSourceRead, kSourceSkipped, kSourceFailed };

// Asks whether to try the boot drive again: true for Enter, false for Esc.
bool RetryNotReady() {
  char driveLine[] = "         Drive   :         ";
  driveLine[kDriveLetterColumn] = static_cast<char>('A' - 1 + bootDrive);
  const char* const lines[] = {"     Not ready reading     ", driveLine, " <Enter>Retry  <ESC>Cansel ", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, kCentre, kNotReadyRow, kAttrMessage);
  Beep();
  uint16_t key = 0;
  do {
    key = GetKey();
  } while (key != kKeyEnter && key != kKeyEsc);
  CloseWindow(&window);
  return key == kKeyEnter;
}

// Sector 0 of the boot drive into `sector`, asking again while the drive is not ready.
CopySource ReadBootDriveSector(uint8_t* sector) {
  for (;;) {
    uint16_t status = AbsoluteRead(static_cast<uint8_t>(bootDrive), 0, 1, sector);
    if (status == kStatusOk) return kSourceRead;
    if (status != kStatusDriveNotReady) return kSourceFailed;
    if (!RetryNotReady()) return kSourceSkipped;
  }
}

uint16_t CopyInto(uint16_t drive, uint32_t bootBlock, const uint8_t* source, uint8_t* block) {
  uint16_t status = ReadOneBlock(drive, bootBlock, block);
  if (status != kStatusOk) return status;
  std::memcpy(block + kFatBootCode, source + kFatBootCode, kFatBootCodeSize);
  // The copied program begins at 0x3E: the jump must lead there, or the processor would run
  // the OEM name and the parameter block as code.
  const uint8_t jumpToCode[kFatBootJumpSize] = {0xEB, 0x3C, 0x90};
  std::memcpy(block + kFatBootJump, jumpToCode, kFatBootJumpSize);
  return WriteOneBlock(drive, bootBlock, block);
}
}  // namespace

uint16_t CopyBootCode(uint16_t drive, uint32_t bootBlock) {
  uint8_t* source = HeapAllocate(kBootDriveBufferBytes);
  uint8_t* block = HeapAllocate(CurrentUnit.blockLength);
  uint16_t status = kStatusOk;
  if (source == nullptr || block == nullptr) {
    status = kStatusNoMemory;
  } else {
    switch (ReadBootDriveSector(source)) {
      case kSourceFailed:
        status = kStatusReadError;
        break;
      case kSourceSkipped:
        break;
      case kSourceRead:
        // Only code written for the FAT12/FAT16 parameter block can run behind ours; that
        // of any other boot sector (a FAT32 one) would read fields that are not there, so
        // it is skipped as Esc skips a drive that is not ready.
        if (HasFat1216Parameters(source)) status = CopyInto(drive, bootBlock, source, block);
        break;
    }
  }
  HeapRelease(block);
  HeapRelease(source);
  return status;
}
