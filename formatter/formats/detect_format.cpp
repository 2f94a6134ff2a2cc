// Recognising what a medium already carries from a few fixed blocks: a FAT boot sector or a
// partition table in block 0, maker marks in block 1, and the NSR recognition sequence with
// its two anchors. The blocks come from whatever the medium holds, so every test reads only
// inside the block it has.
#include "formatter/formats/detect_format.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/nsr_descriptors.h"
#include "formatter/formats/nsr_layout.h"
#include "formatter/formats/partition_entry.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/le_bytes.h"

namespace {
enum : uint16_t {
  kFoundSuperFloppy = 0x01,
  kFoundNsr = 0x02,
  kFoundPartitionTable = 0x04,
  kFoundMakerMark = 0x08,
  kFoundPm = 0x10,
  kFoundIpl = 0x20,
};

constexpr size_t kBufferBytes = 2048;
constexpr size_t kHalfSectorMagic = 254;
constexpr size_t kIplOffset = 4;

// Block 1 marks of media prepared under another maker's convention: three double-byte
// Shift-JIS characters each, "光磁気" (magneto-optical) and "ＭＯ１".
const uint8_t kMakerMarks[2][6] = {
    {0x8C, 0xF5, 0x8E, 0xA5, 0x8B, 0x43},
    {0x82, 0x6C, 0x82, 0x6E, 0x82, 0x50},
};

const uint8_t kSystemTypes[] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x07, 0xDB};

bool EndsWithMagic(const uint8_t* block, size_t at) { return block[at] == kFatMagic0 && block[at + 1] == kFatMagic1; }

bool KnownSystemType(uint8_t type) { return std::memchr(kSystemTypes, type, sizeof kSystemTypes) != nullptr; }

// Four entries with a known boot flag and system type, and a first entry that is not empty.
bool PlausiblePartitionTable(const uint8_t* block) {
  const uint8_t* table = block + TableSectorRecord::kTable;
  for (size_t i = 0; i < TableSectorRecord::kEntryCount; ++i) {
    const uint8_t* entry = TableEntry(table, i);
    uint8_t bootFlag = entry[PartitionEntryRecord::kBootFlag];
    if (bootFlag != 0x00 && bootFlag != kBootFlagActive) return false;
    if (!KnownSystemType(EntryType(entry))) return false;
  }
  return EntryBlocks(TableEntry(table, 0)) != 0;
}

bool DescriptorIs(const uint8_t* block, const char* identifier) {
  const uint8_t* carried = block + VolumeStructureRecord::kIdentifier;
  return std::memcmp(carried, identifier, VolumeStructureRecord::kIdentifierLength) == 0;
}

// Any identifier a volume structure descriptor of the recognition area may carry (nsr_layout.h):
// the recognition sequence ends at the first block that holds none of them.
bool IsVolumeStructureDescriptor(const uint8_t* block) {
  for (const char* identifier : kVolumeStructureIdentifiers) {
    if (DescriptorIs(block, identifier)) return true;
  }
  return false;
}

// Steps 2 to 4: block 0 and block 1.
uint16_t TestBootBlocks(uint16_t drive, uint8_t* buffer, uint16_t* existing) {
  if (ReadOneBlock(drive, 0, buffer) != 0) return kStatusReadError;
  if (EndsWithMagic(buffer, kFatBootMagic)) {
    if (IsFatBootSector(buffer)) *existing |= kFoundSuperFloppy;
    if (PlausiblePartitionTable(buffer)) *existing |= kFoundPartitionTable;
  }
  if (std::memcmp(buffer + kIplOffset, "IPL", 3) == 0 && EndsWithMagic(buffer, kHalfSectorMagic) &&
      EndsWithMagic(buffer, kFatBootMagic)) {
    *existing |= kFoundIpl;
  }
  if (ReadOneBlock(drive, 1, buffer) != 0) return kStatusReadError;
  for (const uint8_t* mark : kMakerMarks) {
    if (std::memcmp(buffer, mark, sizeof kMakerMarks[0]) == 0) *existing |= kFoundMakerMark;
  }
  if (buffer[0] == 'P' && buffer[1] == 'M') *existing |= kFoundPm;
  return kStatusOk;
}

// Steps 5 and 6: "BEA01", then "NSR02" before any "TEA01", then both anchors.
uint16_t TestNsr(uint16_t drive, uint8_t* buffer, uint16_t* existing) {
  uint32_t length = CurrentUnit.blockLength;
  uint32_t first = kNsrRecognitionByte / length;
  // One descriptor place per step; a block longer than a descriptor still moves on.
  uint32_t step = kNsrDescriptorBytes / length != 0 ? kNsrDescriptorBytes / length : 1;
  // A medium that ends before the recognition area holds no NSR volume. Reading there would
  // fail and report the medium as unreadable ("needs low level format"), which no format
  // can mend, on every selection of a tiny unit.
  // The same holds for one too small for both anchors (at 256 and N - 257).
  if (first >= CurrentUnit.blockCount || CurrentUnit.blockCount < kNsrAnchorBlock + kNsrSecondAnchorDistance) {
    return kStatusOk;
  }
  if (ReadOneBlock(drive, first, buffer) != 0) return kStatusReadError;
  if (!DescriptorIs(buffer, kNsrBeginIdentifier)) return kStatusOk;
  // The scan ends at "TEA01" or "NSR02", at the first block that holds no volume structure
  // descriptor, and before the first anchor, which the sequence cannot reach in a volume
  // that has one there. A stray "BEA01" thus costs one read more, not a read of every
  // block of the medium and a read error at its end.
  for (uint32_t block = first + step;; block += step) {
    if (block >= kNsrAnchorBlock) return kStatusOk;
    if (ReadOneBlock(drive, block, buffer) != 0) return kStatusReadError;
    if (DescriptorIs(buffer, kNsrTerminatingIdentifier)) return kStatusOk;
    if (DescriptorIs(buffer, kNsrIdentifier)) break;
    if (!IsVolumeStructureDescriptor(buffer)) return kStatusOk;
  }
  if (ReadOneBlock(drive, kNsrAnchorBlock, buffer) != 0) return kStatusReadError;
  if (ReadLe16(buffer + DescriptorTagRecord::kIdentifier) != kTagAnchor) return kStatusOk;
  if (ReadOneBlock(drive, NsrSecondAnchorBlock(CurrentUnit.blockCount), buffer) != 0) return kStatusReadError;
  if (ReadLe16(buffer + DescriptorTagRecord::kIdentifier) == kTagAnchor) *existing |= kFoundNsr;
  return kStatusOk;
}
}  // namespace

uint16_t DetectExistingFormat(uint16_t drive, uint16_t* existing) {
  *existing = 0;
  // The work buffer holds one block of any length the unit selection lets through.
  size_t bytes = CurrentUnit.blockLength > kBufferBytes ? CurrentUnit.blockLength : kBufferBytes;
  uint8_t* buffer = HeapAllocate(bytes);
  if (buffer == nullptr) return kStatusNoMemory;
  uint16_t status = TestBootBlocks(drive, buffer, existing);
  if (status == kStatusOk) status = TestNsr(drive, buffer, existing);
  HeapRelease(buffer);
  return status;
}
