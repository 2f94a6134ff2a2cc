// The figure rules of a new partition's size.
#include "formatter/formats/partition_capacity.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/status.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/partition_list.h"

namespace {
// In AT mode a region is whole cylinders, rounded up from the figure typed; where that would
// make the row show 1024 MB or more (a figure the window refuses), it is rounded down instead,
// so that what the row shows is always a figure Enter takes.
uint32_t CylindersForFigure(uint32_t wanted) {
  uint32_t cylinder = uint32_t{heads} * sectorsPerTrack;
  if (cylinder == 0) return wanted;
  uint64_t up = (uint64_t{wanted} + cylinder - 1) / cylinder * cylinder;
  if (up <= UINT32_MAX && BlocksToMegabytes(static_cast<uint32_t>(up)) < kFatVolumeMegabyteLimit) {
    return static_cast<uint32_t>(up);
  }
  return wanted / cylinder * cylinder;
}
}  // namespace

// A figure of 1024 MB or more cannot be one, and refusing it before the multiplication also
// keeps m x 2^20 inside 32 bits; below that the region, as AllocateExtent will round it,
// decides.
bool FigureMakesFatVolume(uint16_t mode, uint64_t megabytes, uint32_t* wanted) {
  if (megabytes >= kFatVolumeMegabyteLimit) return false;
  *wanted = static_cast<uint32_t>((megabytes << 20) / CurrentUnit.blockLength);
  if (mode == kEditorModeAt) *wanted = CylindersForFigure(*wanted);
  return *wanted != 0 && RegionFitsFatVolume(mode, *wanted) != 0;
}

uint16_t TakeRegionForFigure(uint16_t mode, uint64_t megabytes, uint32_t* size, uint32_t* start) {
  uint32_t wanted = 0;
  if (!FigureMakesFatVolume(mode, megabytes, &wanted)) return kStatusPartitionTooLarge;
  if (AllocateExtent(mode, &wanted, start) != kStatusOk) return kStatusNoFreeSpace;
  *size = wanted;
  return kStatusOk;
}

// The free area can be larger than one FAT partition can be (every 1.3 GB and 2.3 GB medium
// is), and offering the whole of it would only have Enter refuse it with "Not enough space";
// so past the builder's limit the offer is the largest figure that Enter takes. The rules are
// the ones Enter applies, asked directly; a larger figure gives a larger region, so the
// largest accepted one is found by halving.
uint32_t OfferedFigure(uint16_t mode, uint32_t largest) {
  uint32_t figure = BlocksToMegabytes(largest);
  uint32_t wanted = 0;
  if (FigureMakesFatVolume(mode, figure, &wanted)) return figure;
  uint32_t taken = 0;  // accepted, or 0 (which Enter ignores) when nothing is
  uint32_t refused = figure;
  while (refused - taken > 1) {
    uint32_t middle = taken + (refused - taken) / 2;
    if (FigureMakesFatVolume(mode, middle, &wanted)) {
      taken = middle;
    } else {
      refused = middle;
    }
  }
  return taken;
}

uint16_t CreatePartitionForFigure(uint16_t mode, uint16_t row, uint64_t megabytes, const char* label) {
  uint32_t size = 0, start = 0;
  uint16_t status = TakeRegionForFigure(mode, megabytes, &size, &start);
  if (status != kStatusOk) return status;
  // As after the editor's label: the region was just taken from the free list, so the store
  // is not looked at.
  StoreNewPartition(row, size, start, label);
  return kStatusOk;
}
