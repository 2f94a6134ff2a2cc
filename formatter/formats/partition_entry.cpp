// Partition entries: CHS encoding, system types and the entries this program writes.
#include "formatter/formats/partition_entry.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/partition_list.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr uint32_t kFat16LargeMegabytes = 32;
constexpr uint32_t kSectorBits = 0x3F;
constexpr uint32_t kCylinderHighBits = 0x300;  // bits 8-9, stored in bits 6-7 of the first byte

void PutChs(uint32_t block, uint8_t* headField, uint8_t* sectorCylinderField) {
  uint8_t head = 0;
  uint16_t sectorCylinder = 0;
  SectorToChs(block, &head, &sectorCylinder);
  *headField = head;
  WriteLe16(sectorCylinderField, sectorCylinder);
}
}  // namespace

uint8_t EntryType(const uint8_t* entry) { return entry[PartitionEntryRecord::kSystemType]; }
uint32_t EntryStart(const uint8_t* entry) { return ReadLe32(entry + PartitionEntryRecord::kStart); }
uint32_t EntryBlocks(const uint8_t* entry) { return ReadLe32(entry + PartitionEntryRecord::kBlocks); }

bool IsFatSystemType(uint8_t type) {
  return type == kSystemFat12 || type == kSystemFat16Small || type == kSystemFat16Large;
}

bool IsFreeEntry(const uint8_t* entry) { return EntryType(entry) == kSystemEmpty && EntryBlocks(entry) == 0; }

void SectorToChs(uint32_t block, uint8_t* head, uint16_t* sectorCylinder) {
  uint32_t cylinderBlocks = static_cast<uint16_t>(heads * sectorsPerTrack);
  uint32_t cylinder = block / cylinderBlocks;
  uint32_t inCylinder = block % cylinderBlocks;
  *head = static_cast<uint8_t>(inCylinder / sectorsPerTrack);
  uint32_t sector = inCylinder % sectorsPerTrack + 1;
  uint32_t low = (sector & kSectorBits) | (cylinder & kCylinderHighBits) >> 2;
  *sectorCylinder = static_cast<uint16_t>(low | (cylinder & 0xFF) << 8);
}

uint8_t FatSystemType(uint32_t volumeBlocks) {
  // The FAT builder decides FAT12 or FAT16 by its own size rule, which counts the volume
  // without its reserved block; the type follows that decision, so that a volume the
  // builder makes FAT12 is never announced as FAT16 (or the other way round). A volume the
  // builder would refuse (the editor never makes one) is typed as the largest FAT16.
  FatLayout layout{};
  uint16_t planned = PlanFatVolume(volumeBlocks, kFatReservedBlocks, CurrentUnit.blockLength, &layout);
  if (planned == 0 && layout.fatBits == 12) return kSystemFat12;
  return BlocksToMegabytes(volumeBlocks) < kFat16LargeMegabytes ? kSystemFat16Small : kSystemFat16Large;
}

void MakePartitionEntry(uint8_t bootFlag, uint32_t tableSector, uint32_t regionSize, uint8_t* entry) {
  std::memset(entry, 0, PartitionEntryRecord::kSize);
  uint32_t blocks = regionSize - sectorsPerTrack;
  uint32_t first = tableSector + sectorsPerTrack;
  entry[PartitionEntryRecord::kBootFlag] = bootFlag;
  entry[PartitionEntryRecord::kSystemType] = FatSystemType(blocks);
  WriteLe32(entry + PartitionEntryRecord::kStart, sectorsPerTrack);
  WriteLe32(entry + PartitionEntryRecord::kBlocks, blocks);
  PutChs(first, entry + PartitionEntryRecord::kStartHead, entry + PartitionEntryRecord::kStartSectorCylinder);
  PutChs(first + blocks - 1, entry + PartitionEntryRecord::kEndHead, entry + PartitionEntryRecord::kEndSectorCylinder);
}

void MakeLinkEntry(uint32_t start, uint32_t blocks, uint32_t firstBlock, uint8_t* entry) {
  std::memset(entry, 0, PartitionEntryRecord::kSize);
  entry[PartitionEntryRecord::kSystemType] = kSystemExtended;
  WriteLe32(entry + PartitionEntryRecord::kStart, start);
  WriteLe32(entry + PartitionEntryRecord::kBlocks, blocks);
  PutChs(firstBlock, entry + PartitionEntryRecord::kStartHead, entry + PartitionEntryRecord::kStartSectorCylinder);
  SetEntryEndChs(firstBlock, entry);
}

void SetEntryEndChs(uint32_t firstBlock, uint8_t* entry) {
  PutChs(firstBlock + EntryBlocks(entry) - 1, entry + PartitionEntryRecord::kEndHead,
         entry + PartitionEntryRecord::kEndSectorCylinder);
}

void MakeEmptyTableSector(uint8_t* block, uint32_t blockLength) {
  std::memset(block, 0, blockLength);
  std::memcpy(block + TableSectorRecord::kSignature, kTableSignature, sizeof kTableSignature);
}
