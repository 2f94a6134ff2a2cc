// The NSR volume on the medium: reading an existing volume structure into the partition and
// free-extent lists (partition_list.h), the lists of a new layout, and writing the volume
// structure the lists describe. Layout in blocks of the medium, N the block count: block 0
// zero; the recognition sequence "BEA01", "NSR02", "TEA01" at bytes 32768, 34816 and 36864;
// anchors at 256 and N - 257; the main sequence from 257 (primary descriptor, unallocated
// space descriptor at 258, one partition descriptor per row in use from 259, terminating
// descriptor); the partition space from 512 to N - 513. Every routine returns a status
// (formatter/core/status.h), shows nothing and frees what it takes.
#pragma once
#include <cstdint>

#include "formatter/formats/nsr_descriptors.h"
#include "formatter/formats/nsr_layout.h"
#include "formatter/formats/partition_list.h"
// The smallest medium the structure fits: the partition space from 512 to N - 513 is then
// empty.
constexpr uint32_t kNsrMinimumBlocks = kNsrPartitionSpaceStart + kNsrEndReserve;
// The largest medium the structure can describe: the unallocated space descriptor gives an
// extent's length in bytes in 32 bits, and a new volume's one free extent is the whole
// partition space, so that space must stay below 4 GiB (with 2048-byte blocks, media of
// 2098176 blocks or more are beyond it).
constexpr bool NsrSpaceFitsExtent(uint32_t blockCount, uint32_t blockLength) {
  return blockCount < kNsrMinimumBlocks || uint64_t{blockCount - kNsrMinimumBlocks} * blockLength <= UINT32_MAX;
}
static_assert(NsrSpaceFitsExtent(2098175, 2048) && !NsrSpaceFitsExtent(2098176, 2048));

constexpr int kNsrPartitionPlaces = 10;

// An extent of a sequence: its length in bytes and first block.
struct NsrExtent {
  uint32_t length;
  uint32_t location;
};

// Kept from reading to writing within one NSR format: the two sequence extents of the anchor
// at block 256 and, for each partition descriptor read, its bytes 20 to 355.
extern NsrExtent mainVdsExtent;
extern NsrExtent reserveVdsExtent;
extern uint8_t nsrPartitions[kNsrPartitionPlaces][PartitionRecord::kKeptLength];
extern uint16_t nsrPartitionCount;

// Reads the anchor at block 256 and the main sequence into nsrPartitions and the free-extent
// list, and checks what it found before anything is made of it. *partitionCount = the
// partition descriptors kept. Result 0; 0xF001; 0xF002; 0xF301, a descriptor this program
// does not write; 0xF302, no terminating descriptor within the sequence (which a sequence of
// the shape below meets, or its eleventh partition, before it ends); 0xF303, more than
// ten partition descriptors, a partition number of 10 or more, or more than 61 free extents;
// 0xF304, a main sequence not at 257, shorter than the 13 blocks a rewrite may write or
// longer than 255, one not of the shape the rewrite keeps (the primary descriptor at 257, the
// unallocated space descriptor at 258, then partition descriptors and the terminator), two
// partitions with one number, or an extent or partition outside the partition space or
// overlapping another. On any failure the lists are left empty.
uint16_t ReadNsrVolume(uint16_t drive, uint16_t* partitionCount);

// Fills the partition list from nsrPartitions: row n for partition number n, with the label
// of the FAT volume at its start, or 11 blanks and "UNKOWN" without one. Result 0, 0xF001 or
// 0xF002 (0xF303 for a partition number of 10 or more, which ReadNsrVolume refuses first).
uint16_t ReadNsrPartitionInfo(uint16_t drive);

// The free-extent list of an empty volume: the whole partition space. Result 0.
uint16_t NewNsrLayout();

// Writes the volume structure the lists describe. With `existing` 2 the recognition sequence,
// the anchors and the primary descriptor on the medium stay, and the main sequence is
// rewritten from block 258 on. Before the sequence a new volume's block 0 is zeroed and each
// new partition's first block (its FAT boot sector's place) too, each step synced, so that
// neither a layout of before nor an old volume in a new partition ever shows beside the new
// sequence; the caller builds the volumes after. Result 0, 0xF001, 0xF003, or 0xFFFF when the computer gives
// no local date and time for a new volume (then nothing is written).
uint16_t WriteNsrVolume(uint16_t drive, uint16_t existing);

// One zero block at block 0. Result 0, 0xF001 or 0xF003.
uint16_t ClearFirstBlock(uint16_t drive);

// Takes an NSR volume's marks off the medium before it is formatted otherwise: the whole
// recognition area and the first anchor, zeroed. Result 0, 0xF001 or 0xF003.
uint16_t EraseNsrRecognition(uint16_t drive);
