// The ECMA-167 records of an NSR volume: the volume structure descriptors of the recognition
// sequence, the descriptor tag, the anchor volume descriptor pointer and the descriptors of
// the main sequence (primary, unallocated space, partition, terminating). Each record is its
// field offsets, as they stand on the medium, and its size; the builders below fill a zeroed
// buffer through pc/bytes/le_bytes.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/bytes/descriptor_tag.h"

struct FreeExtent;  // formatter/formats/partition_list.h

// Volume structure descriptor of the recognition sequence: 2048 bytes whatever the block
// length, zero but for its type, identifier and version.
struct VolumeStructureRecord {
  static constexpr size_t kType = 0;        // 1 byte, 0
  static constexpr size_t kIdentifier = 1;  // 5 bytes: "BEA01", "NSR02" or "TEA01"
  static constexpr size_t kVersion = 6;     // 1 byte, 1
  static constexpr size_t kSize = 2048;
  static constexpr size_t kIdentifierLength = 5;
};
static_assert(VolumeStructureRecord::kIdentifier + VolumeStructureRecord::kIdentifierLength ==
              VolumeStructureRecord::kVersion);

// An extent: a byte length and the block it starts at.
struct ExtentRecord {
  static constexpr size_t kLength = 0;    // 4 bytes
  static constexpr size_t kLocation = 4;  // 4 bytes
  static constexpr size_t kSize = 8;
};

// Anchor volume descriptor pointer, at block 256 and at the last block but 256.
struct AnchorRecord {
  static constexpr size_t kMainSequence = 16;     // extent of the main volume descriptor sequence
  static constexpr size_t kReserveSequence = 24;  // extent of the reserve sequence
  static constexpr size_t kSize = 512;
};
static_assert(AnchorRecord::kMainSequence == DescriptorTagRecord::kSize);
static_assert(AnchorRecord::kReserveSequence == AnchorRecord::kMainSequence + ExtentRecord::kSize);

// Primary volume descriptor.
struct PrimaryRecord {
  static constexpr size_t kSequenceNumber = 16;            // 4 bytes, 1
  static constexpr size_t kPrimaryNumber = 20;             // 4 bytes, 0
  static constexpr size_t kVolumeSequenceNumber = 56;      // 2 bytes, 1
  static constexpr size_t kMaximumVolumeSequence = 58;     // 2 bytes, 1
  static constexpr size_t kInterchangeLevel = 60;          // 2 bytes, 1
  static constexpr size_t kMaximumInterchangeLevel = 62;   // 2 bytes, 1
  static constexpr size_t kCharacterSetList = 64;          // 4 bytes, 8
  static constexpr size_t kMaximumCharacterSetList = 68;   // 4 bytes, 8
  static constexpr size_t kDescriptorCharacterSet = 200;   // 64 bytes, left zero
  static constexpr size_t kExplanatoryCharacterSet = 264;  // its first byte 3
  static constexpr size_t kVolumeAbstract = 328;           // its first byte 3
  static constexpr size_t kRecordingTime = 376;            // timestamp, see below
  static constexpr size_t kSize = 512;
};
static_assert(PrimaryRecord::kExplanatoryCharacterSet == PrimaryRecord::kDescriptorCharacterSet + 64);

// Timestamp of the primary descriptor's recording time.
struct TimestampRecord {
  static constexpr size_t kTypeAndZone = 0;  // 2 bytes, 0x021C
  static constexpr size_t kYear = 2;         // 2 bytes
  static constexpr size_t kMonth = 4;        // 1 byte each from here
  static constexpr size_t kDay = 5;
  static constexpr size_t kHour = 6;
  static constexpr size_t kMinute = 7;
  static constexpr size_t kSecond = 8;
  static constexpr size_t kCentiseconds = 9;  // this and the next two stay 0
  static constexpr size_t kSize = 12;
};
static_assert(PrimaryRecord::kRecordingTime + TimestampRecord::kSize <= PrimaryRecord::kSize);

// Unallocated space descriptor: its extents follow the count, 8 bytes each.
struct UnallocatedSpaceRecord {
  static constexpr size_t kSequenceNumber = 16;      // 4 bytes, 2
  static constexpr size_t kDescriptorCount = 20;     // 4 bytes
  static constexpr size_t kDescriptors = 24;         // ExtentRecord each
  static constexpr size_t kMaximumIn512 = (512 - kDescriptors) / ExtentRecord::kSize;
};
static_assert(UnallocatedSpaceRecord::kMaximumIn512 == 61, "the free-extent list exactly fills a 512-byte block");

// Partition descriptor. Bytes 20 to 355 are what a kept partition carries over from the
// medium; only the tag and the sequence number are made anew.
struct PartitionRecord {
  static constexpr size_t kSequenceNumber = 16;       // 4 bytes, the row + 3
  static constexpr size_t kFlags = 20;                // 2 bytes, 1 (space allocated)
  static constexpr size_t kNumber = 22;               // 2 bytes, the row
  static constexpr size_t kContentsFlags = 24;        // 1 byte, 3
  static constexpr size_t kContentsIdentifier = 25;   // "+FDC01"
  static constexpr size_t kAccessType = 184;          // 4 bytes, 3 (overwritable)
  static constexpr size_t kStart = 188;               // 4 bytes, first block
  static constexpr size_t kLength = 192;              // 4 bytes, blocks
  static constexpr size_t kKeptFirst = 20;
  static constexpr size_t kKeptLength = 336;
  static constexpr size_t kSize = 512;
  static constexpr size_t kContentsIdentifierLength = 6;
};
static_assert(PartitionRecord::kKeptFirst + PartitionRecord::kKeptLength == 356);
static_assert(PartitionRecord::kLength + 4 <= PartitionRecord::kKeptFirst + PartitionRecord::kKeptLength);

// Terminating descriptor: a tag and zeros.
struct TerminatingRecord {
  static constexpr size_t kSize = 512;
};

// Builders. Each fills its record at the start of `buffer`, which the caller has zeroed
// and which is at least the record's size; descriptors end with their tag made for
// `location`.

// A volume structure descriptor with the 5-character `identifier`.
void BuildVolumeStructure(uint8_t* buffer, const char* identifier);

// Writes the tag of a descriptor that stands at `location`, its checksum last.
void BuildDescriptorTag(uint8_t* descriptor, uint16_t identifier, uint32_t location);
// Moves a finished descriptor to another block: the location and so the checksum change.
void SetTagLocation(uint8_t* descriptor, uint32_t location);

void BuildExtent(uint8_t* extent, uint32_t lengthBytes, uint32_t location);

void BuildAnchor(uint8_t* buffer, uint32_t location, uint32_t mainLength, uint32_t mainLocation,
                 uint32_t reserveLength, uint32_t reserveLocation);

// The local date and time the primary descriptor records.
struct RecordingTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};
void BuildPrimary(uint8_t* buffer, uint32_t location, const RecordingTime& time);

// The free extents (sizes in blocks of `blockLength`) as the descriptor's extents in bytes.
// The buffer holds 24 + 8 x `count` bytes.
void BuildUnallocatedSpace(uint8_t* buffer, uint32_t location, const FreeExtent* extents, uint16_t count,
                           uint32_t blockLength);

// A new partition for `row` of `length` blocks from `start`.
void BuildNewPartition(uint8_t* buffer, uint32_t location, uint16_t row, uint32_t start, uint32_t length);
// A kept partition: its 336 bytes from the medium, with a new sequence number and tag.
void BuildKeptPartition(uint8_t* buffer, uint32_t location, uint16_t row, const uint8_t* kept);

void BuildTerminating(uint8_t* buffer, uint32_t location);
