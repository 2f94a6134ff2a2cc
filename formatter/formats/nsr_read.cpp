// Reading an existing NSR volume: the anchor at block 256, the main sequence it points to,
// and the FAT volume at the start of each partition. What the medium holds is outside
// input: the sequence and the lists it fills are checked before the editor or the writer
// may act on them, so that nothing is ever written over the descriptors or a kept partition.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/nsr_volume.h"
#include "pc/bytes/le_bytes.h"

NsrExtent mainVdsExtent;
NsrExtent reserveVdsExtent;
uint8_t nsrPartitions[kNsrPartitionPlaces][PartitionRecord::kKeptLength];
uint16_t nsrPartitionCount;

namespace {
// Fields of a kept partition, whose bytes start at descriptor offset 20.
uint16_t KeptNumber(const uint8_t* kept) { return ReadLe16(kept + PartitionRecord::kNumber - PartitionRecord::kKeptFirst); }
uint32_t KeptStart(const uint8_t* kept) { return ReadLe32(kept + PartitionRecord::kStart - PartitionRecord::kKeptFirst); }
uint32_t KeptLength(const uint8_t* kept) { return ReadLe32(kept + PartitionRecord::kLength - PartitionRecord::kKeptFirst); }

void ForgetVolume() {
  nsrPartitionCount = 0;
  freeCount = 0;
  std::memset(freeExtents, 0, sizeof freeExtents);
}

// The unallocated space descriptor in `block` becomes the free-extent list.
uint16_t TakeFreeExtents(const uint8_t* block) {
  uint32_t count = ReadLe32(block + UnallocatedSpaceRecord::kDescriptorCount);
  if (count > kFreeExtentPlaces) return kStatusNsrTooMany;
  std::memset(freeExtents, 0, sizeof freeExtents);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* extent = block + UnallocatedSpaceRecord::kDescriptors + k * ExtentRecord::kSize;
    freeExtents[k].size = ReadLe32(extent + ExtentRecord::kLength) / CurrentUnit.blockLength;
    freeExtents[k].start = ReadLe32(extent + ExtentRecord::kLocation);
  }
  freeCount = static_cast<uint16_t>(count);
  return kStatusOk;
}

// What a rewrite writes into the main sequence, at most: the primary descriptor it keeps at
// 257, the unallocated space descriptor, one partition descriptor for each of the ten rows
// and the terminator. A shorter extent would get its terminator outside it.
constexpr uint32_t kRewriteBlocks = 1 + 1 + kNsrPartitionPlaces + 1;

bool IsDescriptorThisProgramWrites(uint16_t tag) {
  return tag == kTagPrimary || tag == kTagUnallocatedSpace || tag == kTagPartition || tag == kTagTerminating;
}

// The shape the rewrite keeps: the primary descriptor at the sequence's first block (257),
// the unallocated space descriptor at its second (258), then partition descriptors up to the
// terminator. The rewrite writes from 258 on over whatever stands there, so a sequence of
// another order would lose its primary descriptor or a partition to it.
bool InItsPlace(uint32_t position, uint16_t tag) {
  if (position == 0) return tag == kTagPrimary;
  if (position == 1) return tag == kTagUnallocatedSpace;
  return tag == kTagPartition || tag == kTagTerminating;
}

// The main sequence, block after block from 257, up to its terminating descriptor.
uint16_t ReadMainSequence(uint16_t drive, uint8_t* block) {
  uint32_t blocks = mainVdsExtent.length / CurrentUnit.blockLength;
  // The writer rewrites the sequence at fixed places from 258 on: a sequence elsewhere, one
  // too short for what the rewrite writes, or one reaching into the partition space, is not
  // one this program can edit.
  if (mainVdsExtent.location != kNsrMainSequenceBlock || blocks < kRewriteBlocks || blocks > kNsrSequenceBlocks) {
    return kStatusNsrIllegalLayout;
  }
  for (uint32_t k = 0; k < blocks; ++k) {
    if (ReadOneBlock(drive, mainVdsExtent.location + k, block) != kStatusOk) return kStatusReadError;
    uint16_t tag = ReadLe16(block + DescriptorTagRecord::kIdentifier);
    if (!IsDescriptorThisProgramWrites(tag)) return kStatusNsrUnknownDescriptor;
    if (!InItsPlace(k, tag)) return kStatusNsrIllegalLayout;
    switch (tag) {
      case kTagPrimary:
        break;
      case kTagPartition:
        if (nsrPartitionCount == kNsrPartitionPlaces) return kStatusNsrTooMany;
        std::memcpy(nsrPartitions[nsrPartitionCount++], block + PartitionRecord::kKeptFirst,
                    PartitionRecord::kKeptLength);
        break;
      case kTagUnallocatedSpace: {
        uint16_t status = TakeFreeExtents(block);
        if (status != kStatusOk) return status;
        break;
      }
      default:
        // The terminator, after the unallocated space descriptor that its place ensures:
        // without that the free space would be unknown, and the editor would offer space
        // that may be in use.
        return kStatusOk;
    }
  }
  return kStatusNsrNoTerminator;
}

struct Region {
  uint32_t start;
  uint32_t size;
};

bool Overlap(const Region& a, const Region& b) {
  return uint64_t{a.start} < uint64_t{b.start} + b.size && uint64_t{b.start} < uint64_t{a.start} + a.size;
}

// Every partition number names a row once, and every partition and free extent lies in the
// partition space without overlapping another.
uint16_t CheckLayout() {
  Region regions[kNsrPartitionPlaces + kFreeExtentPlaces];
  size_t count = 0;
  bool numberUsed[kNsrPartitionPlaces] = {};
  for (uint16_t p = 0; p < nsrPartitionCount; ++p) {
    uint16_t number = KeptNumber(nsrPartitions[p]);
    if (number >= kNsrPartitionPlaces) return kStatusNsrTooMany;
    if (numberUsed[number]) return kStatusNsrIllegalLayout;
    numberUsed[number] = true;
    regions[count++] = Region{KeptStart(nsrPartitions[p]), KeptLength(nsrPartitions[p])};
  }
  for (uint16_t k = 0; k < freeCount; ++k) regions[count++] = Region{freeExtents[k].start, freeExtents[k].size};
  uint64_t spaceEnd = CurrentUnit.blockCount > kNsrEndReserve ? CurrentUnit.blockCount - kNsrEndReserve : 0;
  for (size_t i = 0; i < count; ++i) {
    if (regions[i].start < kNsrPartitionSpaceStart || uint64_t{regions[i].start} + regions[i].size > spaceEnd) {
      return kStatusNsrIllegalLayout;
    }
    for (size_t j = 0; j < i; ++j) {
      if (Overlap(regions[i], regions[j])) return kStatusNsrIllegalLayout;
    }
  }
  return kStatusOk;
}
}  // namespace

uint16_t ReadNsrVolume(uint16_t drive, uint16_t* partitionCount) {
  // A medium read before must leave nothing behind in the lists.
  ForgetVolume();
  *partitionCount = 0;
  uint8_t* block = HeapAllocate(CurrentUnit.blockLength);
  if (block == nullptr) return kStatusNoMemory;
  uint16_t status = ReadOneBlock(drive, kNsrAnchorBlock, block);
  if (status == kStatusOk) {
    mainVdsExtent = NsrExtent{ReadLe32(block + AnchorRecord::kMainSequence + ExtentRecord::kLength),
                              ReadLe32(block + AnchorRecord::kMainSequence + ExtentRecord::kLocation)};
    reserveVdsExtent = NsrExtent{ReadLe32(block + AnchorRecord::kReserveSequence + ExtentRecord::kLength),
                                 ReadLe32(block + AnchorRecord::kReserveSequence + ExtentRecord::kLocation)};
    status = ReadMainSequence(drive, block);
  }
  HeapRelease(block);
  if (status == kStatusOk) status = CheckLayout();
  // Nothing of a refused medium is offered to the editor or the writer.
  if (status != kStatusOk) ForgetVolume();
  *partitionCount = nsrPartitionCount;
  return status;
}

uint16_t ReadNsrPartitionInfo(uint16_t drive) {
  ClearPartitions();
  uint8_t* block = HeapAllocate(CurrentUnit.blockLength);
  if (block == nullptr) return kStatusNoMemory;
  uint16_t status = kStatusOk;
  for (uint16_t p = 0; p < nsrPartitionCount && status == kStatusOk; ++p) {
    uint16_t number = KeptNumber(nsrPartitions[p]);
    // ReadNsrVolume has refused such numbers already; a row is never written out of range.
    if (number >= kPartitionRows) {
      status = kStatusNsrTooMany;
      break;
    }
    PartitionInfo& row = partitions[number];
    row.number = static_cast<int16_t>(number);
    row.diskNumber = static_cast<int16_t>(number);
    row.size = KeptLength(nsrPartitions[p]);
    row.start = KeptStart(nsrPartitions[p]);
    row.isNew = 0;
    status = ReadOneBlock(drive, row.start, block);
    if (status != kStatusOk) break;
    TakeVolumeNames(block, &row);
  }
  HeapRelease(block);
  return status;
}
