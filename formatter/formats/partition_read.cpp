// Reading an AT hard-disk type layout: the MBR and its extended chain into table images,
// walked defensively (at most ten table sectors, no sector twice, every link inside the
// extended partition), then checked against the shape this program and DOS FDISK write
// before anything may be changed on it; the partition list for the editor from the images.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "pc/bytes/le_bytes.h"

TableImage tableImages[kTableImagePlaces];
uint16_t tableCount = 0;

namespace {
constexpr uint16_t kMaxFatPartitions = 10;
constexpr uint8_t kEndSectorBits = 0x3F;

// What the walk over the chain found, before it is taken over into the global state.
struct ChainWalk {
  uint16_t heads;
  uint16_t sectorsPerTrack;
  uint16_t fatCount;
  uint64_t used;  // the partitions' blocks, each with its leading track
  bool haveExtended;
  uint32_t extBase;    // start of the extended partition
  uint32_t extBlocks;  // its size
};

void AppendImage(int16_t parentTable, int16_t parentEntry, uint32_t sector, const uint8_t* block) {
  TableImage& image = tableImages[tableCount++];
  image.parentTable = parentTable;
  image.parentEntry = parentEntry;
  image.sector = sector;
  std::memcpy(image.entries, block + TableSectorRecord::kTable, TableSectorRecord::kTableSize);
}

// A type-0x05 entry: the MBR's extended partition, or an EBR's link to the next EBR. The
// table sector it leads to is read and appended, unless it lies outside the medium or the
// extended partition, was met before, or would be the eleventh.
uint16_t FollowLink(uint16_t drive, uint16_t image, uint16_t entryIndex, uint8_t* buffer, ChainWalk* walk) {
  const uint8_t* entry = TableEntry(tableImages[image].entries, entryIndex);
  uint32_t start = EntryStart(entry);
  uint32_t blocks = EntryBlocks(entry);
  uint64_t target = 0;
  if (image == 0) {
    if (walk->haveExtended || start == 0 || start >= CurrentUnit.blockCount || blocks == 0 ||
        blocks > CurrentUnit.blockCount - start) {
      return kStatusPartitionTableInvalid;
    }
    walk->haveExtended = true;
    walk->extBase = start;
    walk->extBlocks = blocks;
    target = start;
  } else {
    if (start == 0 || start >= walk->extBlocks) return kStatusPartitionTableInvalid;
    target = uint64_t{walk->extBase} + start;
  }
  if (tableCount == kTableImagePlaces) return kStatusPartitionTableInvalid;
  for (uint16_t i = 0; i < tableCount; ++i) {
    if (tableImages[i].sector == target) return kStatusPartitionTableInvalid;
  }
  uint16_t status = ReadOneBlock(drive, static_cast<uint32_t>(target), buffer);
  if (status != kStatusOk) return status;
  if (std::memcmp(buffer + TableSectorRecord::kSignature, kTableSignature, sizeof kTableSignature) != 0) {
    return kStatusPartitionTableInvalid;
  }
  AppendImage(static_cast<int16_t>(image), static_cast<int16_t>(entryIndex), static_cast<uint32_t>(target), buffer);
  return kStatusOk;
}

// Every entry of every image, the images appended on the way included.
uint16_t WalkChain(uint16_t drive, uint8_t* buffer, ChainWalk* walk) {
  for (uint16_t i = 0; i < tableCount; ++i) {
    for (uint16_t e = 0; e < TableSectorRecord::kEntryCount; ++e) {
      const uint8_t* entry = TableEntry(tableImages[i].entries, e);
      uint8_t type = EntryType(entry);
      if (IsFatSystemType(type)) {
        if (++walk->fatCount > kMaxFatPartitions) return kStatusPartitionTableInvalid;
        walk->used += uint64_t{EntryBlocks(entry)} + walk->sectorsPerTrack;
      } else if (type == kSystemExtended) {
        uint16_t status = FollowLink(drive, i, e, buffer, walk);
        if (status != kStatusOk) return status;
      } else if (!IsFreeEntry(entry)) {
        return kStatusPartitionTableInvalid;  // an unknown type, or type 0 with blocks
      }
    }
  }
  return kStatusOk;
}

bool AllMbrEntriesFat() {
  for (size_t e = 0; e < TableSectorRecord::kEntryCount; ++e) {
    if (!IsFatSystemType(EntryType(TableEntry(tableImages[0].entries, e)))) return false;
  }
  return true;
}

// Four FAT partitions in the MBR are only shown, never changed; each must still lie on the
// medium, so that reading its boot sector stays on it.
bool PrimariesOnMedium() {
  for (size_t e = 0; e < TableSectorRecord::kEntryCount; ++e) {
    const uint8_t* entry = TableEntry(tableImages[0].entries, e);
    uint64_t end = uint64_t{EntryStart(entry)} + EntryBlocks(entry);
    if (EntryStart(entry) == 0 || EntryBlocks(entry) == 0 || end > CurrentUnit.blockCount) return false;
  }
  return true;
}

// The shape this program (and DOS FDISK) writes, the only one whose changes it can make
// without writing into a partition it keeps: regions that follow each other from block 0,
// each made of its table sector, one track, and the FAT partition, which therefore starts
// one track after its table sector; the MBR holds the first partition in entry 0 (whose end
// gave the geometry) and may hold the extended entry after it, starting where that region
// ends; every EBR holds its partition in entry 0 and
// at most one link, and stands where the region before it ends; the last EBR has no link.
// A layout made otherwise (sfdisk's partitions at block 2048, say) would make the next new
// partition land inside an existing one.
bool HasOwnShape(const ChainWalk& walk) {
  const uint16_t track = walk.sectorsPerTrack;
  uint64_t regionEnd = 0;
  int fatSlot = -1;
  int extendedSlot = -1;
  for (int e = 0; e < static_cast<int>(TableSectorRecord::kEntryCount); ++e) {
    const uint8_t* entry = TableEntry(tableImages[0].entries, e);
    uint8_t type = EntryType(entry);
    if (IsFatSystemType(type)) {
      if (fatSlot >= 0 || EntryStart(entry) != track || EntryBlocks(entry) == 0) return false;
      fatSlot = e;
      regionEnd = uint64_t{track} + EntryBlocks(entry);
    } else if (type == kSystemExtended) {
      extendedSlot = e;
    } else if (!IsFreeEntry(entry)) {
      return false;
    }
  }
  // The geometry was taken from entry 0's end: it must be that partition's.
  if (fatSlot != 0) return false;
  if (extendedSlot >= 0 && (extendedSlot < fatSlot || walk.extBase != regionEnd)) return false;
  const uint64_t extEnd = uint64_t{walk.extBase} + walk.extBlocks;
  for (uint16_t i = 1; i < tableCount; ++i) {
    const TableImage& image = tableImages[i];
    const uint8_t* partition = TableEntry(image.entries, 0);
    if (image.sector != regionEnd || !IsFatSystemType(EntryType(partition)) || EntryStart(partition) != track ||
        EntryBlocks(partition) == 0) {
      return false;
    }
    regionEnd = uint64_t{image.sector} + track + EntryBlocks(partition);
    if (regionEnd > extEnd) return false;
    int links = 0;
    for (size_t e = 1; e < TableSectorRecord::kEntryCount; ++e) {
      const uint8_t* entry = TableEntry(image.entries, e);
      if (IsFreeEntry(entry)) continue;
      if (EntryType(entry) != kSystemExtended || ++links > 1) return false;
      if (uint64_t{EntryStart(entry)} + EntryBlocks(entry) > walk.extBlocks) return false;
    }
  }
  return true;
}

void SetSingleFreeExtent(uint32_t size, uint32_t start) {
  std::memset(freeExtents, 0, sizeof freeExtents);
  freeCount = 0;
  if (size == 0) return;
  freeExtents[0] = FreeExtent{size, start};
  freeCount = 1;
}

uint32_t WholeCylinders(uint16_t trackBlocks, uint16_t headCount) {
  uint32_t cylinder = static_cast<uint16_t>(headCount * trackBlocks);
  return CurrentUnit.blockCount / cylinder * cylinder;
}

uint16_t ReadTables(uint16_t drive, uint8_t* buffer, uint16_t* partCount) {
  uint16_t status = ReadOneBlock(drive, 0, buffer);
  if (status != kStatusOk) return status;
  ClearTableImages();
  AppendImage(-1, -1, 0, buffer);
  // A table emptied here before (every partition deleted) is not read as a layout: detection
  // finds none in it (entry 0 has no blocks), so the flow lays out a new one over it. Were it
  // read all the same, entry 0's end would give no geometry, and it is refused below.
  const uint8_t* first = TableEntry(tableImages[0].entries, 0);
  ChainWalk walk{};
  walk.heads = static_cast<uint16_t>(first[PartitionEntryRecord::kEndHead] + 1);
  walk.sectorsPerTrack = first[PartitionEntryRecord::kEndSectorCylinder] & kEndSectorBits;
  // No sectors per track: no track, cylinder or CHS can be computed from it.
  if (walk.sectorsPerTrack == 0) return kStatusPartitionTableInvalid;
  status = WalkChain(drive, buffer, &walk);
  if (status != kStatusOk) return status;
  const uint32_t capacity = WholeCylinders(walk.sectorsPerTrack, walk.heads);
  if (walk.used > capacity) return kStatusPartitionTableInvalid;
  const bool viewOnly = AllMbrEntriesFat();
  if (viewOnly ? !PrimariesOnMedium() : !HasOwnShape(walk)) return kStatusPartitionTableInvalid;
  heads = walk.heads;
  sectorsPerTrack = walk.sectorsPerTrack;
  SetSingleFreeExtent(capacity - static_cast<uint32_t>(walk.used), static_cast<uint32_t>(walk.used));
  *partCount = walk.fatCount;
  return viewOnly ? kStatusNoPartitionRoom : kStatusOk;
}

void ResetPartitionRecords() {
  for (PartitionInfo& record : partitions) {
    record = PartitionInfo{};
    record.number = -1;
    record.diskNumber = -1;
  }
}

// Row `row` for the FAT entry `entry` of table image `image`, with the label of its boot
// sector when that is a FAT boot sector.
uint16_t FillRow(uint16_t drive, int16_t row, uint16_t image, const uint8_t* entry, uint8_t* buffer) {
  PartitionInfo& record = partitions[row];
  record.number = row;
  record.diskNumber = row;
  record.size = EntryBlocks(entry) + sectorsPerTrack;
  record.isNew = 0;
  uint32_t bootBlock = 0;
  if (image != 0) {
    record.start = tableImages[image].sector;
    bootBlock = record.start + sectorsPerTrack;
  } else if (EntryStart(entry) == sectorsPerTrack) {
    record.start = 0;
    bootBlock = sectorsPerTrack;
  } else {
    record.start = EntryStart(entry);
    bootBlock = record.start;
  }
  uint16_t status = ReadOneBlock(drive, bootBlock, buffer);
  if (status != kStatusOk) return status;
  TakeVolumeNames(buffer, &record);
  return kStatusOk;
}
}  // namespace

void ClearTableImages() {
  std::memset(tableImages, 0, sizeof tableImages);
  tableCount = 0;
}

void SetGeometryForKind(uint16_t kind) {
  if (kind == 1) {
    heads = 64;
    sectorsPerTrack = 32;
  } else if (kind == 2) {
    heads = 16;
    sectorsPerTrack = 63;
  }
}

uint16_t NewPartitionLayout() {
  SetSingleFreeExtent(WholeCylinders(sectorsPerTrack, heads), 0);
  return kStatusOk;
}

uint16_t ReadPartitionTables(uint16_t drive, uint16_t* partCount) {
  *partCount = 0;
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  uint16_t status = ReadTables(drive, buffer, partCount);
  HeapRelease(buffer);
  return status;
}

uint16_t ReadPartitionInfo(uint16_t drive) {
  ResetPartitionRecords();
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  uint16_t status = kStatusOk;
  int16_t row = 0;
  for (uint16_t i = 0; i < tableCount && status == kStatusOk; ++i) {
    for (uint16_t e = 0; e < TableSectorRecord::kEntryCount && status == kStatusOk && row < kPartitionRows; ++e) {
      const uint8_t* entry = TableEntry(tableImages[i].entries, e);
      if (!IsFatSystemType(EntryType(entry))) continue;
      status = FillRow(drive, row, i, entry, buffer);
      ++row;
    }
  }
  HeapRelease(buffer);
  return status;
}
