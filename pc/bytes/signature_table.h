// The table of signatures the driver stand-in finds on a medium (its own receive request,
// answered with what util-linux's libblkid finds there): a header, then fixed places for
// the signatures and for the entries of a partition table. Every text is NUL-padded UTF-8
// cut to its place; every number little-endian. Both the stand-in, which fills it, and the
// formatter, which reads it, take the layout from here, as they take a boot sector's.
#pragma once
#include <cstddef>
#include <cstdint>

struct SignatureTableRecord {
  // Header.
  static constexpr size_t kSignatureCount = 0;  // 8-bit, at most kSignaturePlaces
  static constexpr size_t kPartitionCount = 1;  // 8-bit, at most kPartitionPlaces
  static constexpr size_t kFlags = 2;           // 8-bit, the kTable... bits below
  static constexpr size_t kTableSectorBytes = 4;  // 16-bit: the sector length the table was read at
  static constexpr size_t kTableType = 8;       // "dos", "gpt", ...; empty when no table
  static constexpr size_t kTableTypeLength = 16;
  static constexpr size_t kTableId = 24;        // the table's identifier (a disk GUID, "6f2a1c3b")
  static constexpr size_t kTableIdLength = 40;
  static constexpr size_t kHeaderSize = 64;

  // One signature: what it is and the bytes that make it one (wipefs's magic).
  static constexpr size_t kType = 0;            // "swap", "ext4", "gpt", "PMBR", "vfat", ...
  static constexpr size_t kTypeLength = 24;
  static constexpr size_t kUsage = 24;          // "filesystem", "other", "partition table", ...
  static constexpr size_t kUsageLength = 16;
  static constexpr size_t kOffset = 40;         // 64-bit byte offset of the magic on the medium
  static constexpr size_t kLength = 48;         // 32-bit length of the magic in bytes
  static constexpr size_t kLabel = 52;
  static constexpr size_t kLabelLength = 56;
  static constexpr size_t kUuid = 108;
  static constexpr size_t kUuidLength = 40;
  static constexpr size_t kSignatureSize = 160;

  // One partition of the table, as sfdisk lists it.
  static constexpr size_t kNumber = 0;          // 16-bit
  static constexpr size_t kBootable = 2;        // 8-bit, 1 for an active entry
  static constexpr size_t kStart = 4;           // 64-bit, in 512-byte sectors
  static constexpr size_t kSize = 12;           // 64-bit, in 512-byte sectors
  static constexpr size_t kPartType = 20;       // "c", "83" for dos; the type GUID for gpt
  static constexpr size_t kPartTypeLength = 40;
  static constexpr size_t kPartUuid = 60;
  static constexpr size_t kPartUuidLength = 40;
  static constexpr size_t kPartName = 100;
  static constexpr size_t kPartNameLength = 28;
  static constexpr size_t kPartitionSize = 128;

  static constexpr size_t kSignaturePlaces = 16;
  static constexpr size_t kPartitionPlaces = 16;
  static constexpr size_t kSignatures = kHeaderSize;
  static constexpr size_t kPartitions = kSignatures + kSignaturePlaces * kSignatureSize;
  static constexpr size_t kTableSize = kPartitions + kPartitionPlaces * kPartitionSize;
};
static_assert(SignatureTableRecord::kUuid + SignatureTableRecord::kUuidLength <= SignatureTableRecord::kSignatureSize);
static_assert(SignatureTableRecord::kPartName + SignatureTableRecord::kPartNameLength ==
              SignatureTableRecord::kPartitionSize);
static_assert(SignatureTableRecord::kTableId + SignatureTableRecord::kTableIdLength == SignatureTableRecord::kHeaderSize);

constexpr size_t kSignatureTableBytes = SignatureTableRecord::kTableSize;

// Header flags.
enum : uint8_t {
  kTableProbed = 0x01,         // the medium was probed (clear: the stand-in could not read it)
  kTableMoreSignatures = 0x02,  // more signatures than places
  kTableLengthUnsure = 0x04,   // no block= was given and the medium's bytes did not tell its block length
};
