// A partition-table sector (master boot record or extended boot record) and its four
// 16-byte partition entries, whose records are in pc/bytes/partition_table.h: the
// cylinder/head/sector encoding of a block, and the entries this program writes (a FAT
// partition of a region, and a link or extended entry). CHS values come from the partition
// geometry `heads` x `sectorsPerTrack`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/bytes/partition_table.h"

uint8_t EntryType(const uint8_t* entry);
uint32_t EntryStart(const uint8_t* entry);
uint32_t EntryBlocks(const uint8_t* entry);
bool IsFatSystemType(uint8_t type);
// An unused entry: type 0 and no blocks (what else it holds does not matter).
bool IsFreeEntry(const uint8_t* entry);

// Cylinder, head and sector of `block` in the partition geometry: *head the head (one byte),
// *sectorCylinder the 2-byte field as stored (sector in bits 0-5 and cylinder bits 8-9 in
// bits 6-7 of its first byte, cylinder bits 0-7 in its second). Cylinder bits above bit 9
// are dropped, so a cylinder of 1024 or more is written modulo 1024.
void SectorToChs(uint32_t block, uint8_t* head, uint16_t* sectorCylinder);

// The system type of a FAT partition whose volume has `volumeBlocks` blocks: 0x01 when the
// FAT builder makes it FAT12, else 0x04 below 32 MB and 0x06 from 32 MB.
uint8_t FatSystemType(uint32_t volumeBlocks);

// The entry of the FAT partition of a region whose table sector is `tableSector` and which
// has `regionSize` blocks: its volume starts one track after the table sector and fills the
// rest of the region.
void MakePartitionEntry(uint8_t bootFlag, uint32_t tableSector, uint32_t regionSize, uint8_t* entry);

// An extended entry (in the MBR) or a link (in an EBR): type 0x05, not active, start field
// `start` as the table stores it, `blocks` blocks, CHS of the absolute blocks `firstBlock`
// and `firstBlock` + `blocks` - 1.
void MakeLinkEntry(uint32_t start, uint32_t blocks, uint32_t firstBlock, uint8_t* entry);

// Recomputes an entry's end CHS from its absolute first block and its block count.
void SetEntryEndChs(uint32_t firstBlock, uint8_t* entry);

// A zero block of `blockLength` bytes with the table signature: an empty EBR.
void MakeEmptyTableSector(uint8_t* block, uint32_t blockLength);
