// Where an NSR (ECMA-167) volume keeps what it is recognised and read by, in blocks of the
// medium (N the block count): the volume recognition sequence from byte 32768 in places of
// 2048 bytes whatever the block length ("BEA01", "NSR02", "TEA01" at 32768, 34816 and 36864),
// the anchors at block 256 and at N - 257 (the last block but 256), the main sequence from
// block 257 and the partition space from 512 to N - 513. The writer, the reader, detection
// and the erasers all take these facts from here.
#pragma once
#include <cstdint>

// The recognition area: eight places of 2048 bytes from byte 32768.
constexpr uint32_t kNsrRecognitionByte = 32768;
constexpr uint32_t kNsrDescriptorBytes = 2048;
constexpr uint32_t kNsrRecognitionPlaces = 8;

// The identifiers of the recognition sequence this program writes, in their order (each five
// characters: VolumeStructureRecord of nsr_descriptors.h).
constexpr const char kNsrBeginIdentifier[] = "BEA01";
constexpr const char kNsrIdentifier[] = "NSR02";
constexpr const char kNsrTerminatingIdentifier[] = "TEA01";
constexpr const char* const kNsrRecognitionSequence[] = {kNsrBeginIdentifier, kNsrIdentifier,
                                                         kNsrTerminatingIdentifier};
// Every identifier a volume structure descriptor of the area may carry: ECMA-167's own and
// those of the CD formats that may share the area (ISO 9660's CD001, CDW02).
constexpr const char* const kVolumeStructureIdentifiers[] = {"BEA01", "NSR02", "NSR03", "BOOT2",
                                                             "TEA01", "CD001", "CDW02"};

// The anchors: block 256, and the last block but 256.
constexpr uint32_t kNsrAnchorBlock = 256;
constexpr uint32_t kNsrSecondAnchorDistance = 257;  // from the block count
constexpr uint32_t NsrSecondAnchorBlock(uint32_t blockCount) { return blockCount - kNsrSecondAnchorDistance; }

// The main sequence and the partition space.
constexpr uint32_t kNsrMainSequenceBlock = 257;
constexpr uint32_t kNsrUnallocatedBlock = 258;
constexpr uint32_t kNsrFirstPartitionBlock = 259;
constexpr uint32_t kNsrSequenceBlocks = 255;  // the length of both sequence extents
constexpr uint32_t kNsrPartitionSpaceStart = 512;
constexpr uint32_t kNsrEndReserve = 512;  // blocks after the partition space
static_assert(kNsrMainSequenceBlock == kNsrAnchorBlock + 1);
static_assert(kNsrSecondAnchorDistance == kNsrAnchorBlock + 1);
