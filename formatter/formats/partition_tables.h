// The AT hard-disk type medium's partition tables: the master boot record and the chain of
// extended boot records, read into table images, checked against the shape this program
// writes, turned into the partition list for the editor, and written back for the edited
// list (a new layout from the master boot record image, or the changes to an existing one).
#pragma once
#include <cstdint>

#include "formatter/formats/partition_entry.h"

// One partition-table sector as read from the medium (or as changed since).
struct TableImage {
  int16_t parentTable;  // the image that holds the link to this sector; -1 for the MBR
  int16_t parentEntry;  // that link's entry (0..3); -1 for the MBR
  uint32_t sector;      // absolute block of the table sector (0 for the MBR)
  uint8_t entries[TableSectorRecord::kTableSize];  // the sector's bytes 0x1BE..0x1FD
};

constexpr int kTableImagePlaces = 10;
extern TableImage tableImages[kTableImagePlaces];
extern uint16_t tableCount;  // valid images; image 0 is the MBR

// Every image zero, none valid.
void ClearTableImages();

// Reads the MBR and its extended chain into the table images, sets the geometry from MBR
// entry 0 and the free-extent list from what the partitions use. Result 0, 0xF001, 0xF002,
// 0xF201 (tables this program cannot treat, read or change safely) or 0xF203 (four FAT
// partitions in the MBR: the layout can only be looked at). *partCount = FAT partitions.
uint16_t ReadPartitionTables(uint16_t drive, uint16_t* partCount);

// The partition list from the table images, with each partition's label from its boot
// sector. Result 0, 0xF001 or 0xF002.
uint16_t ReadPartitionInfo(uint16_t drive);

// The free-extent list of an empty layout: the medium's whole cylinders. Result 0.
uint16_t NewPartitionLayout();

// Writes the tables of the edited partition list: a new layout when `existing` is not 4,
// else the changes to the layout read by ReadPartitionTables. Result 0, 0xF001, 0xF002,
// 0xF003 or 0xF203 (no free entry for the link the next partition needs).
uint16_t WritePartitionTables(uint16_t drive, uint16_t existing);

// The geometry of a new layout on a unit of `kind`: 64 x 32 for SCSI, 16 x 63 for IDE; any
// other kind keeps the geometry in use.
void SetGeometryForKind(uint16_t kind);
