// The arithmetic of a FAT volume: from its size and block length, the FAT type, the
// cluster size, the FAT size, the root directory and the data area. Pure; the builder
// writes what this plans, and the flows ask it before they write anything.
#pragma once
#include <cstdint>

// The end of the size table: volumes of this many megabytes or more (after the reserved
// blocks) get no row.
constexpr uint32_t kFatVolumeMegabyteLimit = 1024;

// The reserved blocks every flow gives its volumes: the boot sector alone.
constexpr uint16_t kFatReservedBlocks = 1;

struct FatLayout {
  uint16_t fatBits;           // 12 or 16
  uint8_t sectorsPerCluster;  // in blocks of the medium
  uint16_t sectorsPerFat;     // in blocks
  uint16_t rootBlocks;        // 512 entries of 32 bytes
  uint32_t clusters;          // data clusters, as every reader counts them
  uint16_t freeMegabytes;     // the data area, rounded down
};

// Plans a volume of `volumeBlocks` blocks of `blockLength` bytes with `reservedBlocks`
// reserved blocks. Result 0 with *layout filled; 0xF006 for a volume of 1024 MB or more
// (outside the size table), 0xF007 for one without room for both FATs, the root directory
// and one cluster, 0xFFFF for a block length that is not 512, 1024 or 2048.
uint16_t PlanFatVolume(uint32_t volumeBlocks, uint16_t reservedBlocks, uint32_t blockLength, FatLayout* layout);

// The message a flow shows for a failure of BuildFatVolume or WriteVolumeLabel: 30 no
// memory, 8 write error, 7 read error, 24 too large, 1 too small, 0 anything else.
uint16_t FatVolumeMessage(uint16_t status);
