// Existing-format detection: which of the formats this program writes (and a few others)
// the medium carries, as a bit set; only the exact values 1 (Super Floppy), 2 (NSR) and
// 4 (AT hard-disk type) name a format.
#pragma once
#include <cstdint>

// Status 0 (*existing valid, possibly 0), 0xF001 (*existing 0) or 0xF002 (a read failed; the
// bits found before it stay set).
uint16_t DetectExistingFormat(uint16_t drive, uint16_t* existing);
