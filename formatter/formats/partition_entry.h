// A partition-table sector (master boot record or extended boot record) and its four
// 16-byte partition entries: the record's layout, the cylinder/head/sector encoding of a
// block, and the entries this program writes (a FAT partition of a region, and a link or
// extended entry). CHS values come from the partition geometry `heads` x `sectorsPerTrack`.
#pragma once
#include <cstddef>
#include <cstdint>

// The layouts follow the other on-disk records of the formats (nsr_descriptors.h): a record
// is its field offsets, as they stand on the medium, and its size.

// One partition entry.
struct PartitionEntryRecord {
  static constexpr size_t kBootFlag = 0;
  static constexpr size_t kStartHead = 1;
  static constexpr size_t kStartSectorCylinder = 2;  // 2 bytes
  static constexpr size_t kSystemType = 4;
  static constexpr size_t kEndHead = 5;
  static constexpr size_t kEndSectorCylinder = 6;  // 2 bytes
  static constexpr size_t kStart = 8;              // 4 bytes
  static constexpr size_t kBlocks = 12;            // 4 bytes
  static constexpr size_t kSize = 16;
};
static_assert(PartitionEntryRecord::kBlocks + 4 == PartitionEntryRecord::kSize);

// A table sector: the table of four entries, and the signature every table sector ends with.
struct TableSectorRecord {
  static constexpr size_t kTable = 0x1BE;
  static constexpr size_t kEntryCount = 4;
  static constexpr size_t kTableSize = kEntryCount * PartitionEntryRecord::kSize;
  static constexpr size_t kSignature = 0x1FE;  // 2 bytes: kTableSignature
};
static_assert(TableSectorRecord::kTable + TableSectorRecord::kTableSize == TableSectorRecord::kSignature);
constexpr uint8_t kTableSignature[2] = {0x55, 0xAA};

constexpr uint8_t kBootFlagActive = 0x80;

// System types this program reads and writes.
constexpr uint8_t kSystemEmpty = 0x00;
constexpr uint8_t kSystemFat12 = 0x01;
constexpr uint8_t kSystemFat16Small = 0x04;  // FAT16 below 32 MB
constexpr uint8_t kSystemExtended = 0x05;    // the extended partition, and links between EBRs
constexpr uint8_t kSystemFat16Large = 0x06;

// Entry `index` (0..3) of the table that starts at `table` (64 bytes: a sector's 0x1BE..0x1FD).
inline uint8_t* TableEntry(uint8_t* table, size_t index) { return table + index * PartitionEntryRecord::kSize; }
inline const uint8_t* TableEntry(const uint8_t* table, size_t index) {
  return table + index * PartitionEntryRecord::kSize;
}

uint8_t EntryType(const uint8_t* entry);
uint32_t EntryStart(const uint8_t* entry);
uint32_t EntryBlocks(const uint8_t* entry);
bool IsFatSystemType(uint8_t type);
// An unused entry: type 0 and no blocks (what else it holds does not matter).
bool IsFreeEntry(const uint8_t* entry);

// Cylinder, head and sector of `block` in the partition geometry: *head the head (one byte),
// *sectorCylinder the 2-byte field as stored (sector in bits 0-5 and cylinder bits 8-9 in
// bits 6-7 of its first byte, cylinder bits 0-7 in its second). Cylinder bits above bit 9
// are dropped, so a cylinder of 1024 or more is written modulo 1024.
void SectorToChs(uint32_t block, uint8_t* head, uint16_t* sectorCylinder);

// The system type of a FAT partition whose volume has `volumeBlocks` blocks: 0x01 when the
// FAT builder makes it FAT12, else 0x04 below 32 MB and 0x06 from 32 MB.
uint8_t FatSystemType(uint32_t volumeBlocks);

// The entry of the FAT partition of a region whose table sector is `tableSector` and which
// has `regionSize` blocks: its volume starts one track after the table sector and fills the
// rest of the region.
void MakePartitionEntry(uint8_t bootFlag, uint32_t tableSector, uint32_t regionSize, uint8_t* entry);

// An extended entry (in the MBR) or a link (in an EBR): type 0x05, not active, start field
// `start` as the table stores it, `blocks` blocks, CHS of the absolute blocks `firstBlock`
// and `firstBlock` + `blocks` - 1.
void MakeLinkEntry(uint32_t start, uint32_t blocks, uint32_t firstBlock, uint8_t* entry);

// Recomputes an entry's end CHS from its absolute first block and its block count.
void SetEntryEndChs(uint32_t firstBlock, uint8_t* entry);

// A zero block of `blockLength` bytes with the table signature: an empty EBR.
void MakeEmptyTableSector(uint8_t* block, uint32_t blockLength);
