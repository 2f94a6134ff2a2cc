// The partition editor's screens: the "[ PARTITION TABLE ]" window over the lists of
// formatter/formats/partition_list.h and its capacity window.
#pragma once
#include <cstdint>

struct WindowRec;

// The capacity window: Enter with the region allocated in *size and *start, or Esc with
// nothing allocated.
uint16_t AskCapacity(uint16_t mode, uint32_t* size, uint32_t* start);
// The ten rows and the end item; rowMarkers[i] gets row i's `number`.
void DrawPartitionRows(int16_t* rowMarkers, const WindowRec* window, uint16_t cannotAdd);

// Result 0 = apply the changes; 1 = the user quit, or `cannotAdd` was set.
uint16_t PartitionEditor(uint16_t mode, uint16_t cannotAdd);
