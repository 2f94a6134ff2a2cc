// Filling the ECMA-167 records of an NSR volume into zeroed buffers.
#include "formatter/formats/nsr_descriptors.h"

#include <cstring>

#include "formatter/formats/partition_list.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr uint16_t kDescriptorVersion = 2;
// The same serial number goes into every tag built here.
constexpr uint16_t kTagSerialNumber = 1;
constexpr uint8_t kStructureVersion = 1;

// The sequence numbers must not collide: 1 and 2 are fixed, and the partitions count on from 3, so
// row 0 takes 3 and row 4 takes 7.
constexpr uint32_t kPrimarySequenceNumber = 1;
constexpr uint32_t kUnallocatedSequenceNumber = 2;
constexpr uint32_t kFirstPartitionSequenceNumber = 3;  // the partition of row i takes i + 3

// Recording time type and zone: the zone field holds 540 minutes (+9:00).
constexpr uint16_t kTimeTypeAndZone = 0x021C;
// One of each: a single volume, interchange level 1, character set list bit 3 (CS3).
constexpr uint16_t kOne = 1;
// The list has one bit for each character set: 1 << 3 = 8.
constexpr uint32_t kCharacterSetList = 8;
// The same set given as a number, not as a bit.
constexpr uint8_t kCharacterSetType = 3;

constexpr uint16_t kPartitionAllocated = 1;
constexpr uint8_t kContentsFlags = 3;
constexpr char kContentsIdentifier[] = "+FDC01";  // a FAT file system in each partition
constexpr uint32_t kAccessOverwritable = 3;
}  // namespace

// Copies exactly five characters and no NUL, since the version byte follows directly at offset 6.
// This record has no descriptor tag, so no location is needed.
void BuildVolumeStructure(uint8_t* buffer, const char* identifier) {
  buffer[VolumeStructureRecord::kType] = 0;
  std::memcpy(buffer + VolumeStructureRecord::kIdentifier, identifier, VolumeStructureRecord::kIdentifierLength);
  buffer[VolumeStructureRecord::kVersion] = kStructureVersion;
}

// A CRC length of 0 means that the CRC covers none of the body. The body may therefore be filled
// before or after the tag, but a change to any tag field needs the checksum made again.
void BuildDescriptorTag(uint8_t* descriptor, uint16_t identifier, uint32_t location) {
  WriteLe16(descriptor + DescriptorTagRecord::kIdentifier, identifier);
  WriteLe16(descriptor + DescriptorTagRecord::kVersion, kDescriptorVersion);
  descriptor[DescriptorTagRecord::kReserved] = 0;
  WriteLe16(descriptor + DescriptorTagRecord::kSerialNumber, kTagSerialNumber);
  WriteLe16(descriptor + DescriptorTagRecord::kCrc, 0);
  WriteLe16(descriptor + DescriptorTagRecord::kCrcLength, 0);
  // Comes last because it also makes the checksum, which must see all the other tag fields in
  // place.
  SetTagLocation(descriptor, location);
}

// The location is written first, as the checksum covers it. The body stays untouched, so a
// finished descriptor can be given a new location without being rebuilt.
void SetTagLocation(uint8_t* descriptor, uint32_t location) {
  WriteLe32(descriptor + DescriptorTagRecord::kLocation, location);
  descriptor[DescriptorTagRecord::kChecksum] = TagChecksum(descriptor);
}

// The units differ: the length is in bytes, the location in blocks. Sixteen blocks of 2048 bytes
// from block 32 are written as 32768 and 32.
void BuildExtent(uint8_t* extent, uint32_t lengthBytes, uint32_t location) {
  WriteLe32(extent + ExtentRecord::kLength, lengthBytes);
  WriteLe32(extent + ExtentRecord::kLocation, location);
}

// `location` is the block of this anchor itself, and the other two locations are where the
// sequences start. Two anchors for the same sequences differ only in their tags.
void BuildAnchor(uint8_t* buffer, uint32_t location, uint32_t mainLength, uint32_t mainLocation,
                 uint32_t reserveLength, uint32_t reserveLocation) {
  BuildExtent(buffer + AnchorRecord::kMainSequence, mainLength, mainLocation);
  BuildExtent(buffer + AnchorRecord::kReserveSequence, reserveLength, reserveLocation);
  BuildDescriptorTag(buffer, kTagAnchor, location);
}

void BuildPrimary(uint8_t* buffer, uint32_t location, const RecordingTime& time) {
  WriteLe32(buffer + PrimaryRecord::kSequenceNumber, kPrimarySequenceNumber);
  WriteLe32(buffer + PrimaryRecord::kPrimaryNumber, 0);
  WriteLe16(buffer + PrimaryRecord::kVolumeSequenceNumber, kOne);
  WriteLe16(buffer + PrimaryRecord::kMaximumVolumeSequence, kOne);
  WriteLe16(buffer + PrimaryRecord::kInterchangeLevel, kOne);
  WriteLe16(buffer + PrimaryRecord::kMaximumInterchangeLevel, kOne);
  WriteLe32(buffer + PrimaryRecord::kCharacterSetList, kCharacterSetList);
  WriteLe32(buffer + PrimaryRecord::kMaximumCharacterSetList, kCharacterSetList);
  buffer[PrimaryRecord::kExplanatoryCharacterSet] = kCharacterSetType;
  buffer[PrimaryRecord::kVolumeAbstract] = kCharacterSetType;
  uint8_t* stamp = buffer + PrimaryRecord::kRecordingTime;
  // The low 12 bits are the zone, 0x21C = 512 + 28 = 540, and the top four bits, the type, are 0.
  WriteLe16(stamp + TimestampRecord::kTypeAndZone, kTimeTypeAndZone);
  WriteLe16(stamp + TimestampRecord::kYear, time.year);
  stamp[TimestampRecord::kMonth] = time.month;
  stamp[TimestampRecord::kDay] = time.day;
  stamp[TimestampRecord::kHour] = time.hour;
  stamp[TimestampRecord::kMinute] = time.minute;
  stamp[TimestampRecord::kSecond] = time.second;
  BuildDescriptorTag(buffer, kTagPrimary, location);
}

// The descriptor grows with `count`, which is not checked here: 61 extents end at 24 + 61 x 8 =
// 512 bytes, and more need a larger buffer. A count of 0 leaves just the header fields and the
// tag.
void BuildUnallocatedSpace(uint8_t* buffer, uint32_t location, const FreeExtent* extents, uint16_t count,
                           uint32_t blockLength) {
  WriteLe32(buffer + UnallocatedSpaceRecord::kSequenceNumber, kUnallocatedSequenceNumber);
  WriteLe32(buffer + UnallocatedSpaceRecord::kDescriptorCount, count);
  for (uint16_t k = 0; k < count; ++k) {
    // Only the size is scaled to bytes: 100 free blocks of 2048 from block 300 become length
    // 204800, location 300. The product must fit in 32 bits; NsrFormat refuses a medium whose free
    // space would wrap before it gets here.
    BuildExtent(buffer + UnallocatedSpaceRecord::kDescriptors + k * ExtentRecord::kSize,
                extents[k].size * blockLength, extents[k].start);
  }
  BuildDescriptorTag(buffer, kTagUnallocatedSpace, location);
}

// The row serves twice: as the partition number as it is, and plus 3 as the sequence number. Row 2
// gives number 2 and sequence number 5.
void BuildNewPartition(uint8_t* buffer, uint32_t location, uint16_t row, uint32_t start, uint32_t length) {
  WriteLe32(buffer + PartitionRecord::kSequenceNumber, kFirstPartitionSequenceNumber + row);
  WriteLe16(buffer + PartitionRecord::kFlags, kPartitionAllocated);
  WriteLe16(buffer + PartitionRecord::kNumber, row);
  buffer[PartitionRecord::kContentsFlags] = kContentsFlags;
  // Six characters are copied without the string's NUL.
  std::memcpy(buffer + PartitionRecord::kContentsIdentifier, kContentsIdentifier,
              PartitionRecord::kContentsIdentifierLength);
  WriteLe32(buffer + PartitionRecord::kAccessType, kAccessOverwritable);
  WriteLe32(buffer + PartitionRecord::kStart, start);
  WriteLe32(buffer + PartitionRecord::kLength, length);
  BuildDescriptorTag(buffer, kTagPartition, location);
}

// `kept` points to the first kept byte (offset 20 of the old descriptor), not to its start. The
// partition number, start and length come from those bytes; `row` sets the sequence number alone.
// A partition numbered 7 kept in row 2 stays number 7 and gets sequence number 5.
void BuildKeptPartition(uint8_t* buffer, uint32_t location, uint16_t row, const uint8_t* kept) {
  std::memcpy(buffer + PartitionRecord::kKeptFirst, kept, PartitionRecord::kKeptLength);
  WriteLe32(buffer + PartitionRecord::kSequenceNumber, kFirstPartitionSequenceNumber + row);
  BuildDescriptorTag(buffer, kTagPartition, location);
}

// Writes only the tag, so the zeros after it must already be in the buffer.
void BuildTerminating(uint8_t* buffer, uint32_t location) { BuildDescriptorTag(buffer, kTagTerminating, location); }
