// The partition list and the free-extent list: filling, reading and storing rows, taking
// space for a new partition and giving a deleted one's space back. They show nothing; the
// editor and the partitioned flows are their only users.
#include "formatter/formats/partition_list.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/status.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "pc/bytes/fat_boot_sector.h"

PartitionInfo partitions[kPartitionRows];
FreeExtent freeExtents[kFreeExtentPlaces];
uint16_t freeCount = 0;

// The geometry a unit of kind 4 (slot) gets on a new layout until a layout read from a
// medium sets another.
uint16_t heads = 64;
uint16_t sectorsPerTrack = 32;

namespace {
// The last valid extent moves into place `index`, and its vacated place is zeroed.
void RemoveExtent(uint16_t index) {
  uint16_t last = freeCount - 1;
  freeExtents[index] = freeExtents[last];
  freeExtents[last] = FreeExtent{0, 0};
  --freeCount;
}

// Gives {start, size} back to the free list, joined to the extents that touch it. 0, or
// 0xF200 when it touches none and every place of the list is taken (nothing changes then).
uint16_t FreeRegion(uint32_t start, uint32_t size) {
  int prev = -1;
  int next = -1;
  for (uint16_t i = 0; i < freeCount; ++i) {
    if (freeExtents[i].start + freeExtents[i].size == start) prev = i;
    if (freeExtents[i].start == start + size) next = i;
  }
  if (prev < 0 && next < 0) {
    if (freeCount >= kFreeExtentPlaces) return kStatusNoFreeSpace;
    freeExtents[freeCount++] = FreeExtent{size, start};
  } else if (next < 0) {
    freeExtents[prev].size += size;
  } else if (prev < 0) {
    freeExtents[next].start = start;
    freeExtents[next].size += size;
  } else {
    freeExtents[prev].size += size + freeExtents[next].size;
    RemoveExtent(static_cast<uint16_t>(next));
  }
  return kStatusOk;
}

// `size` raised to whole cylinders; false when the geometry has no cylinder or the result
// does not fit 32 bits.
bool RoundedToCylinders(uint32_t size, uint32_t* rounded) {
  uint32_t cylinder = static_cast<uint16_t>(heads * sectorsPerTrack);
  if (cylinder == 0) return false;  // a geometry no layout can be built on
  uint64_t wide = (static_cast<uint64_t>(size) + cylinder - 1) / cylinder * cylinder;
  if (wide > UINT32_MAX) return false;
  *rounded = static_cast<uint32_t>(wide);
  return true;
}

// AT mode: whole cylinders, taken from the front of the last extent (the space after the
// last partition).
uint16_t AllocateCylinders(uint32_t* size, uint32_t* start) {
  if (!RoundedToCylinders(*size, size)) return kStatusNoFreeSpace;
  if (freeCount == 0) return kStatusNoFreeSpace;
  FreeExtent& last = freeExtents[freeCount - 1];
  if (last.size < *size) return kStatusNoFreeSpace;
  *start = last.start;
  last.start += *size;
  last.size -= *size;
  if (last.size == 0) --freeCount;
  return kStatusOk;
}

// NSR mode: the extent that leaves the smallest remainder, the first one on a tie.
uint16_t AllocateBestFit(uint32_t size, uint32_t* start) {
  uint32_t total = 0;
  TotalFree(&total);
  if (total == 0) return kStatusNoFreeSpace;
  int best = -1;
  for (uint16_t i = 0; i < freeCount; ++i) {
    if (freeExtents[i].size < size) continue;
    if (best < 0 || freeExtents[i].size < freeExtents[best].size) best = i;
  }
  if (best < 0) return kStatusNoFreeSpace;
  FreeExtent& chosen = freeExtents[best];
  *start = chosen.start;
  chosen.start += size;
  chosen.size -= size;
  if (chosen.size == 0) RemoveExtent(static_cast<uint16_t>(best));
  return kStatusOk;
}
}  // namespace

void ClearPartitions() {
  for (PartitionInfo& row : partitions) {
    std::memset(&row, 0, sizeof row);
    row.number = -1;
    row.diskNumber = -1;
  }
}

void GetPartition(uint16_t row, PartitionInfo* record) {
  if (row < kPartitionRows) *record = partitions[row];
}

uint16_t PutPartition(uint16_t row, const PartitionInfo* record) {
  if (row >= kPartitionRows) return kStatusOk;  // rows are 0..9; nothing else is ever stored
  PartitionInfo& target = partitions[row];
  if (record->number != -1) {
    target.number = record->number;
    std::memcpy(target.label, record->label, sizeof target.label);
    std::memcpy(target.osName, record->osName, sizeof target.osName);
    target.size = record->size;
    target.start = record->start;
    target.isNew = record->isNew;
    return kStatusOk;
  }
  // A deleted row's space goes back first, so a list that cannot take it leaves the row
  // as it was rather than losing the space.
  if (target.size != 0) {
    uint16_t status = FreeRegion(target.start, target.size);
    if (status != kStatusOk) return status;
  }
  target.number = -1;
  std::memset(target.label, 0, sizeof target.label);
  target.size = 0;
  target.start = 0;
  target.isNew = target.diskNumber != -1 ? 1 : 0;
  return kStatusOk;
}

void LargestFreeExtent(uint32_t* size) {
  *size = 0;
  for (uint16_t i = 0; i < freeCount; ++i) {
    if (freeExtents[i].size > *size) *size = freeExtents[i].size;
  }
}

void TotalFree(uint32_t* size) {
  *size = 0;
  for (uint16_t i = 0; i < freeCount; ++i) *size += freeExtents[i].size;
}

uint16_t AllocateExtent(uint16_t mode, uint32_t* size, uint32_t* start) {
  return mode == kEditorModeAt ? AllocateCylinders(size, start) : AllocateBestFit(*size, start);
}

uint32_t BlocksToMegabytes(uint32_t blocks) {
  // Taken in 64 bits: a region of 4 GB or more must not show as a small figure.
  return static_cast<uint32_t>(static_cast<uint64_t>(blocks) * CurrentUnit.blockLength >> 20);
}

int16_t PartitionNumber(uint16_t mode, uint16_t row) {
  constexpr int16_t kFirstLogical = 5;
  if (mode != kEditorModeAt) return static_cast<int16_t>(row);
  return row == 0 ? 1 : static_cast<int16_t>(kFirstLogical + row - 1);
}

uint32_t PartitionVolumeBlocks(uint16_t mode, const PartitionInfo& record) {
  if (mode != kEditorModeAt) return record.size;
  return record.size > sectorsPerTrack ? record.size - sectorsPerTrack : 0;
}

uint16_t RegionFitsFatVolume(uint16_t mode, uint32_t size) {
  uint32_t volume = size;
  if (mode == kEditorModeAt) {
    if (!RoundedToCylinders(size, &volume)) return 0;
    volume = volume > sectorsPerTrack ? volume - sectorsPerTrack : 0;
  }
  return BlocksToMegabytes(volume) < kFatVolumeMegabyteLimit ? 1 : 0;
}

void TakeVolumeNames(const uint8_t* bootSector, PartitionInfo* record) {
  static_assert(sizeof record->label == kFatBootLabelSize + 1);
  if (IsFatBootSector(bootSector) != 0) {
    if (FatBootLabelIsNone(bootSector + kFatBootLabel)) {
      std::memset(record->label, ' ', kFatBootLabelSize);
    } else {
      std::memcpy(record->label, bootSector + kFatBootLabel, kFatBootLabelSize);
    }
    std::strcpy(record->osName, "DOS");
  } else {
    std::memset(record->label, ' ', kFatBootLabelSize);
    std::strcpy(record->osName, "UNKOWN");  // spelt as the original program shows it: keep it
  }
  record->label[kFatBootLabelSize] = '\0';
}

uint16_t RowWithoutVolume() {
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& record = partitions[row];
    // TakeVolumeNames gives "DOS" to a partition with a FAT boot sector, "UNKOWN" to others.
    if (record.number != -1 && record.isNew == 0 && std::strcmp(record.osName, "DOS") != 0) return row;
  }
  return kPartitionRows;
}

uint16_t HasChanges() {
  for (const PartitionInfo& row : partitions) {
    if (row.isNew != 0) return 1;
  }
  return 0;
}

// AT partitions follow each other from row 0 in the chain of tables, so a row may only be
// added right after the last one in use, and only the last one may go.
bool RowMayBeCreated(uint16_t mode, uint16_t row) {
  return mode != kEditorModeAt || row == 0 || (row < kPartitionRows && partitions[row - 1].number != -1);
}

bool RowMayBeDeleted(uint16_t mode, uint16_t row) {
  return mode != kEditorModeAt || row >= kPartitionRows - 1 || partitions[row + 1].number == -1;
}

uint16_t StoreNewPartition(uint16_t row, uint32_t size, uint32_t start, const char* label) {
  PartitionInfo record;
  GetPartition(row, &record);
  record.number = static_cast<int16_t>(row);
  std::memset(record.osName, 0, sizeof record.osName);
  std::memcpy(record.osName, "DOS", 3);
  record.size = size;
  record.start = start;
  std::memcpy(record.label, label, sizeof record.label - 1);
  record.label[sizeof record.label - 1] = '\0';
  record.isNew = 1;
  return PutPartition(row, &record);
}
