// The size table of the FAT volumes this program makes and the sizes that follow from it.
#include "formatter/formats/fat_layout.h"

#include <cstddef>
#include <iterator>

#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"

namespace {
struct SizeClass {
  uint32_t belowMegabytes;  // the class holds volumes below this size
  uint16_t fatBits;
  uint16_t clusterUnits;    // cluster size in 512-byte units
};

const SizeClass kSizeClasses[] = {
    {16, 12, 8}, {128, 16, 4}, {256, 16, 8}, {512, 16, 16}, {kFatVolumeMegabyteLimit, 16, 32},
};
constexpr uint32_t kRootDirectoryBytes = 512 * 32;
// Every reader takes a volume of fewer than 4085 clusters for FAT12, whatever its boot
// sector says.
constexpr uint32_t kMostFat12Clusters = 4084;

// Sectors per FAT as the table's rule gives them: a FAT of N entries for the N clusters
// the volume would have without FATs and root, and one block more when the blocks that
// hold exactly those entries do not come out even.
uint16_t SectorsPerFat(uint16_t fatBits, uint32_t units, uint32_t blockLength) {
  uint64_t n = units;
  uint64_t bytesTimesTwo = fatBits == 12 ? 3 * n : 4 * n;
  uint64_t sectors = bytesTimesTwo / blockLength / 2;
  uint64_t entries = fatBits == 12 ? sectors * blockLength / 3 * 2 : sectors * blockLength / 2;
  if (entries != n) ++sectors;
  return static_cast<uint16_t>(sectors);
}

// Fills *layout for one row of the table; false when the volume has no room for one cluster.
bool Lay(uint32_t volumeBlocks, uint16_t reservedBlocks, uint32_t blockLength, const SizeClass& row,
         FatLayout* layout) {
  uint32_t spc = row.clusterUnits / (blockLength / 512);
  uint32_t usable = volumeBlocks - reservedBlocks;
  uint16_t spf = SectorsPerFat(row.fatBits, usable / spc, blockLength);
  uint32_t rootBlocks = kRootDirectoryBytes / blockLength;
  uint64_t metadata = uint64_t{reservedBlocks} + 2u * spf + rootBlocks;
  if (volumeBlocks < metadata + spc) return false;
  uint32_t dataBlocks = static_cast<uint32_t>(volumeBlocks - metadata);
  layout->fatBits = row.fatBits;
  layout->sectorsPerCluster = static_cast<uint8_t>(spc);
  layout->sectorsPerFat = spf;
  layout->rootBlocks = static_cast<uint16_t>(rootBlocks);
  layout->clusters = dataBlocks / spc;
  layout->freeMegabytes = static_cast<uint16_t>(uint64_t{dataBlocks} * blockLength >> 20);
  return true;
}
}  // namespace

uint16_t PlanFatVolume(uint32_t volumeBlocks, uint16_t reservedBlocks, uint32_t blockLength, FatLayout* layout) {
  if (blockLength != 512 && blockLength != 1024 && blockLength != 2048) return kStatusUnknown;
  if (volumeBlocks <= reservedBlocks) return kStatusVolumeTooSmall;
  // Full width: a 32-bit product would wrap at 4 GB and pass a huge medium as a small one.
  uint64_t megabytes = uint64_t{volumeBlocks - reservedBlocks} * blockLength >> 20;
  size_t row = 0;
  while (row < std::size(kSizeClasses) && megabytes >= kSizeClasses[row].belowMegabytes) ++row;
  if (row == std::size(kSizeClasses)) return kStatusVolumeTooLarge;
  if (!Lay(volumeBlocks, reservedBlocks, blockLength, kSizeClasses[row], layout)) return kStatusVolumeTooSmall;
  // Just below 16 MB the FAT12 row gives more clusters than FAT12 can number (32750 blocks
  // of 512 bytes give 4086): such a volume takes the next row, FAT16 with 2048-byte clusters.
  if (layout->fatBits == 12 && layout->clusters > kMostFat12Clusters &&
      !Lay(volumeBlocks, reservedBlocks, blockLength, kSizeClasses[row + 1], layout)) {
    return kStatusVolumeTooSmall;
  }
  return kStatusOk;
}

uint16_t FatVolumeMessage(uint16_t status) {
  switch (status) {
    case kStatusNoMemory: return kMessageNoMemory;
    case kStatusWriteError: return kMessageWriteError;
    case kStatusReadError: return kMessageReadError;  // looking for what the new volume must clear
    case kStatusVolumeTooLarge: return kMessageVolumeTooLarge;
    case kStatusVolumeTooSmall: return kMessageCannotFormat;
    default: return kMessageUnknownError;
  }
}
