// A partition-table sector (master boot record or extended boot record) and its four 16-byte
// entries: the one definition of their records, shared by the formatter's partition tables and
// the driver stand-in's look at an image's block length. A record is its field offsets, as they
// stand on the medium, and its size, read and written through le_bytes.h.
#pragma once
#include <cstddef>
#include <cstdint>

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
