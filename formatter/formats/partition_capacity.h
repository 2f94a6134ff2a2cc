// The sizes a new partition may be given, in whole megabytes as the editor takes them: what
// a figure makes of the free space, the largest figure that the free space gives ('A' of the
// capacity window), and the region taken for a figure. Whatever asks for the figure (the
// capacity window, a batch argument) applies these same rules.
#pragma once
#include <cstdint>

// Whether a figure of `megabytes` gives a partition whose FAT volume the builder makes, with
// the blocks it asks for in *wanted (in AT mode whole cylinders).
bool FigureMakesFatVolume(uint16_t mode, uint64_t megabytes, uint32_t* wanted);

// The largest figure that a free extent of `largest` blocks gives a partition; 0 when none.
uint32_t OfferedFigure(uint16_t mode, uint32_t largest);

// Takes the region for `megabytes` from the free-extent list. 0 with *size and *start set;
// 0xF204 for a figure no FAT volume can have (the space may well be there), 0xF200 when the
// free space is not there. Nothing is taken on failure, so no flow is ever handed a partition
// it cannot format.
uint16_t TakeRegionForFigure(uint16_t mode, uint64_t megabytes, uint32_t* size, uint32_t* start);

// A new partition in the empty `row` for a figure of `megabytes`: the region taken as
// TakeRegionForFigure takes it, then the row stored with `label` (11 characters) as
// StoreNewPartition stores it. The status of TakeRegionForFigure; nothing is taken or stored
// on failure. The partition editor takes the region at the capacity window and stores the
// row after the label is asked, the two halves of this.
uint16_t CreatePartitionForFigure(uint16_t mode, uint16_t row, uint64_t megabytes, const char* label);
