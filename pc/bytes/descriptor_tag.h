// The ECMA-167 descriptor tag, the first 16 bytes of every descriptor, with its checksum: the
// one definition shared by the formatter's NSR volumes and the driver stand-in's look at an
// image's block length (an anchor that checks out at block 256).
#pragma once
#include <cstddef>
#include <cstdint>

// Descriptor tag: the first 16 bytes of every descriptor.
struct DescriptorTagRecord {
  static constexpr size_t kIdentifier = 0;    // 2 bytes, see the identifiers below
  static constexpr size_t kVersion = 2;       // 2 bytes, 2
  static constexpr size_t kChecksum = 4;      // 1 byte: bytes 0-15 summed modulo 256, itself as 0
  static constexpr size_t kReserved = 5;      // 1 byte, 0
  static constexpr size_t kSerialNumber = 6;  // 2 bytes, 1
  static constexpr size_t kCrc = 8;           // 2 bytes, 0: the CRC of the 0 bytes it covers
  static constexpr size_t kCrcLength = 10;    // 2 bytes, 0
  static constexpr size_t kLocation = 12;     // 4 bytes: the block the descriptor stands in
  static constexpr size_t kSize = 16;
};
static_assert(DescriptorTagRecord::kLocation + 4 == DescriptorTagRecord::kSize);

// Tag identifiers.
enum : uint16_t {
  kTagPrimary = 1,
  kTagAnchor = 2,
  kTagPartition = 5,
  kTagLogicalVolume = 6,
  kTagUnallocatedSpace = 7,
  kTagTerminating = 8,
};

// The checksum of a tag: bytes 0-15 summed modulo 256, the checksum byte taken as 0.
inline uint8_t TagChecksum(const uint8_t* descriptor) {
  uint8_t sum = 0;
  for (size_t i = 0; i < DescriptorTagRecord::kSize; ++i) {
    if (i != DescriptorTagRecord::kChecksum) sum = static_cast<uint8_t>(sum + descriptor[i]);
  }
  return sum;
}
