// The figures of one FAT volume as the FAT readers (fsck.fat, mtools, DOS) see them: its
// boot sector's parameter block, the FAT type by cluster count, and the free clusters
// counted in the first FAT.
#pragma once
#include <cstdint>

#include "formatter/report/medium_report.h"

// Fills the FAT fields of *volume from the boot sector at volume->start on `drive`. Without
// a usable FAT boot sector, or when the FAT cannot be read, volume->fat stays false and
// volume->problem says why. Result 0, or 0xF001 when no buffer was to be had.
uint16_t ReadFatFigures(uint16_t drive, ReportVolume* volume);
