// Where unreadable blocks fall in the layout the report read: which partition or volume, and
// which of its structures (boot sector, FAT, root directory, data clusters; a partition
// table; an NSR descriptor), so that damage to the FATs tells apart from damage to one file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formatter/report/medium_report.h"

enum CheckStructure : uint8_t {
  kPlaceMedium,             // no layout this program reads
  kPlaceFreeSpace,
  kPlaceOutside,            // past a Super Floppy volume's end
  kPlaceMasterBootRecord,
  kPlaceExtendedBootRecord,
  kPlacePartitionGap,       // a partition's blocks before its volume (the rest of its track)
  kPlaceNsrDescriptors,
  kPlaceVolume,             // a volume whose boot sector gives no layout
  kPlaceBootSector,
  kPlaceReservedSectors,
  kPlaceFat,
  kPlaceRootDirectory,
  kPlaceDataClusters,
  kPlacePastClusters,       // the data area's tail that no whole cluster holds
};

// Blocks [first, last] of one structure.
struct CheckPlace {
  uint32_t first;
  uint32_t last;
  int16_t volume;            // index in report.volumes, -1 when none
  CheckStructure structure;
  uint8_t fatCopy;           // kPlaceFat: 1 for the first FAT
  uint32_t firstCluster;     // kPlaceDataClusters: the clusters the blocks lie in
  uint32_t lastCluster;
  const char* descriptor;    // kPlaceNsrDescriptors: which, or null
};

// Splits blocks [first, last] into the places they lie in, in order, at most `room`;
// returns how many were written. *more is set when the blocks reach further places.
size_t PlaceBlocks(const MediumReport& report, uint32_t first, uint32_t last, CheckPlace* places, size_t room,
                   bool* more);

// "partition 1, FAT 2", "Super Floppy volume, data clusters 100-103", "free space".
void DescribePlace(const MediumReport& report, const CheckPlace& place, char* text, size_t size);

// The JSON word of a structure: "boot-sector", "fat", "data-clusters", ...
const char* PlaceKey(CheckStructure structure);
