// The verify of a unit served from an image file or a plain block device: the driver reads
// the run itself, piece by piece into a buffer of its own, and sends nothing back, as a
// drive's VERIFY reads its medium. Small pieces keep the copies in the processor's cache,
// so a run as long as a request carries is read as fast as the host reads the file.
#pragma once
#include <cstdint>

#include "pc/modrv/modrv_unit.h"

// 0, or the errno of the first piece that could not be read.
int ModrvVerifySectors(const ModrvUnit& unit, uint32_t sector, uint32_t count);
