// The Super Floppy format: one FAT volume over the whole medium, no partition table.
#pragma once
#include <cstdint>

// Result 1 = the user chose not to format (nothing written), 0 = done, otherwise the status
// of a failure already shown.
uint16_t SuperFloppyFormat(uint16_t drive, uint16_t existing);
