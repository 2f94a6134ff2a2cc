// Copying the boot drive's boot program into a boot sector on the medium, so that the
// first AT partition can start the system the computer started from.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/dos_services.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_volume.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr size_t kBootDriveBufferBytes = 2048;

enum CopySource : uint8_t { kSourceRead, kSourceSkipped, kSourceFailed };

// Sector 0 of the boot drive into `sector`, asking again while the drive is not ready.
CopySource ReadBootDriveSector(uint8_t* sector) {
  for (;;) {
    uint16_t status = AbsoluteRead(static_cast<uint8_t>(bootDrive), 0, 1, sector);
    if (status == kStatusOk) return kSourceRead;
    if (status != kStatusDriveNotReady) return kSourceFailed;
    if (!FormatUiInUse().retryBootDrive(FormatUiInUse().context, bootDrive)) return kSourceSkipped;
  }
}

bool InCodeArea(int32_t offset) { return offset >= int32_t{kFatBootCode} && offset < int32_t{kFatBootMagic}; }

// The jump that starts the copied code. The boot drive's own leads to where its program
// really begins (EB 3E 90 enters two bytes into the area), so it is kept when it is a short
// jump into the code area; a near jump (E9, the other form readers accept) into it is kept
// too. Anything else (EB 00 90, a jump into the parameter block or past the code) gives
// EB 3C 90, to the start of the area: never the OEM name or the parameters run as code.
void JumpIntoCode(const uint8_t* source, uint8_t* jump) {
  constexpr uint8_t kShortJump = 0xEB, kNearJump = 0xE9, kNop = 0x90;
  if (source[0] == kShortJump && InCodeArea(2 + static_cast<int8_t>(source[1]))) {
    const uint8_t own[kFatBootJumpSize] = {kShortJump, source[1], kNop};
    std::memcpy(jump, own, kFatBootJumpSize);
  } else if (source[0] == kNearJump && InCodeArea(3 + static_cast<int16_t>(ReadLe16(source + 1)))) {
    std::memcpy(jump, source, kFatBootJumpSize);
  } else {
    const uint8_t toCode[kFatBootJumpSize] = {kShortJump, static_cast<uint8_t>(kFatBootCode - 2), kNop};
    std::memcpy(jump, toCode, kFatBootJumpSize);
  }
}

uint16_t CopyInto(uint16_t drive, uint32_t bootBlock, const uint8_t* source, uint8_t* block) {
  uint16_t status = ReadOneBlock(drive, bootBlock, block);
  if (status != kStatusOk) return status;
  std::memcpy(block + kFatBootCode, source + kFatBootCode, kFatBootCodeSize);
  JumpIntoCode(source, block + kFatBootJump);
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
