// The boot drive's built-in volume, served when no --boot-image is given: a small, empty
// FAT12 volume whose boot sector carries the project's own boot code (it says the disk holds
// no system and waits for a key). Its sectors are made on demand; nothing is stored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/bytes/fat_boot_sector.h"

constexpr uint32_t kBootVolumeSectors = 8192;  // 4 MB of 512-byte sectors

// Sector `sector` (512 bytes) of the built-in volume into `out`; false beyond its end.
bool BootVolumeSector(uint32_t sector, uint8_t* out);
