// The two lists that the partition editor edits and the partitioned flows fill and write:
// the partition list (what will be on the medium, one record a row) and the free-extent list
// (what space is left), with the AT flow's partition geometry.
#pragma once
#include <cstdint>

struct WindowRec;

constexpr int kPartitionRows = 10;
constexpr int kFreeExtentPlaces = 61;

struct PartitionInfo {
  int16_t number;      // the row (0..9) when in use; -1 when the row is empty
  int16_t diskNumber;  // the row it had when read from the medium; -1 for one created since
  char label[12];      // 11 characters and a NUL (11 blanks for none)
  char osName[11];     // "DOS" or "UNKOWN"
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

void ClearPartitions();
void GetPartition(uint16_t row, PartitionInfo* record);
uint16_t PutPartition(uint16_t row, const PartitionInfo* record);
void LargestFreeExtent(uint32_t* size);
void TotalFree(uint32_t* size);
uint16_t AllocateExtent(uint16_t mode, uint32_t* size, uint32_t* start);
uint16_t HasChanges();
uint16_t AskCapacity(uint16_t mode, uint32_t* size, uint32_t* start);
void DrawPartitionRows(int16_t* rowMarkers, const WindowRec* window, uint16_t cannotAdd);

// Result 0 = apply the changes; 1 = the user quit, or `cannotAdd` was set.
uint16_t PartitionEditor(uint16_t mode, uint16_t cannotAdd);
