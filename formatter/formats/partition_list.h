// The two lists that the partition editor edits and the partitioned flows fill and write:
// the partition list (what will be on the medium, one record a row) and the free-extent list
// (what space is left), with the AT flow's partition geometry.
#pragma once
#include <cstdint>

constexpr int kPartitionRows = 10;
constexpr int kFreeExtentPlaces = 61;

struct PartitionInfo {
  int16_t number;      // the row (0..9) when in use; -1 when the row is empty
  int16_t diskNumber;  // the row it had when read from the medium; -1 for one created since
  char label[12];      // 11 characters and a NUL (11 blanks for none)
  char osName[11];     // "DOS" or "UNKOWN", the original program's word, misspelt on purpose
  uint32_t size;       // blocks of the partition's region
  uint32_t start;      // first block of the region
  uint8_t isNew;       // 1 = to be formatted, or deleted although it was on the medium
};

struct FreeExtent {
  uint32_t size;   // blocks
  uint32_t start;  // first block
};

extern PartitionInfo partitions[kPartitionRows];
extern FreeExtent freeExtents[kFreeExtentPlaces];
extern uint16_t freeCount;  // valid extents, packed at the front in no particular order

// The partition geometry, set by the AT flow and read by the editor in AT mode.
extern uint16_t heads;
extern uint16_t sectorsPerTrack;

constexpr uint16_t kEditorModeAt = 4;
constexpr uint16_t kEditorModeNsr = 2;

// Every row zero, with `number` and `diskNumber` -1.
void ClearPartitions();
void GetPartition(uint16_t row, PartitionInfo* record);
// Stores the record in the row (its `diskNumber` stays), or with `number` -1 deletes the
// row: its region goes back to the free list, joined to the extents it touches, and the
// row is marked changed when it came from the medium. Result 0, or 0xF200 when the region
// touches no extent and the list has no place left (the row is then left as it was).
uint16_t PutPartition(uint16_t row, const PartitionInfo* record);
// The largest free extent and the sum of all; 0 when the list is empty.
void LargestFreeExtent(uint32_t* size);
void TotalFree(uint32_t* size);
// Takes *size blocks and gives their first block in *start. AT mode (4): *size is rounded
// up to whole cylinders and taken from the front of the last extent; NSR mode: from the
// extent it fits best. Result 0, or 0xF200 when the space is not there.
uint16_t AllocateExtent(uint16_t mode, uint32_t* size, uint32_t* start);
// Megabytes of `blocks` blocks of the current unit, rounded down.
uint32_t BlocksToMegabytes(uint32_t blocks);
// The number the partition of `row` goes by wherever it is named outside the full screen (the
// batch lines, the results, the report): in AT mode the one sfdisk and the Linux kernel give
// it (row 0 is the master boot record's entry 1, the rows after it the logical partitions
// 5, 6, ... in the chain's order, the row order); in NSR mode its row, the partition number
// its descriptor carries.
int16_t PartitionNumber(uint16_t mode, uint16_t row);
// The blocks of the FAT volume a partition's region holds: in AT mode the region less its
// first track (the table sector's), in NSR mode the whole region. The one size a partition
// is given in every line, in megabytes rounded down as the report rounds them.
uint32_t PartitionVolumeBlocks(uint16_t mode, const PartitionInfo& record);
// 1 when a region of `size` blocks, rounded as AllocateExtent rounds it in `mode`, holds a
// FAT volume below the builder's kFatVolumeMegabyteLimit (fat_layout.h), counted with its
// reserved block: in AT mode the volume is the region less its first track (the table
// sector's), in NSR mode the whole region.
uint16_t RegionFitsFatVolume(uint16_t mode, uint32_t size);
// The label and system name of a row read from the medium, from the boot sector at its
// partition's start: the FAT volume's label and "DOS", or 11 blanks and "UNKOWN" for any
// other sector.
void TakeVolumeNames(const uint8_t* bootSector, PartitionInfo* record);
// 1 when any row was created or deleted since the list was filled.
uint16_t HasChanges();

// The first row of the medium's layout (in use, not new) whose partition holds no FAT
// volume, which is what a format cut short leaves (its tables or sequence whole, a volume
// not yet made); kPartitionRows when every one has its volume.
uint16_t RowWithoutVolume();
// Whether an empty `row` may get a new partition, and whether a `row` in use may be deleted,
// in `mode`: NSR rows are free; AT rows stay contiguous from row 0 (a new one only right
// after one in use, and only the last one deleted).
bool RowMayBeCreated(uint16_t mode, uint16_t row);
bool RowMayBeDeleted(uint16_t mode, uint16_t row);
// A new partition in `row` over the region `size` blocks from `start` (taken from the free
// list, as TakeRegionForFigure takes it), with `label` (11 characters) and "DOS", to be
// formatted. Result that of PutPartition.
uint16_t StoreNewPartition(uint16_t row, uint32_t size, uint32_t start, const char* label);
