// The volatile write cache of a drive whose power a test cuts (the power-cut fault): writes
// wait in the unit until a flush request puts them on the medium, reads see them meanwhile,
// and at the cut only the write that was being made lands. What a format leaves after a
// power cut is then what it leaves on a real drive in the worst order: the last request
// since the flush on the medium, the ones before it not.
#pragma once
#include <cstdint>

#include "pc/modrv/modrv_unit.h"

// Whether the unit's writes go through the modelled cache.
inline bool ModrvCacheModelled(const ModrvUnit& unit) { return unit.faults.powerCut != 0; }

// Holds a write of `count` sectors; the write that meets the cut point is written to the
// medium alone and the process is killed. 0 or an errno.
int ModrvCacheWrite(ModrvUnit* unit, uint32_t sector, uint32_t count, const uint8_t* buffer);

// Reads the medium with the held writes laid over it, oldest first. 0 or an errno.
int ModrvCacheRead(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer);

// Puts the held writes on the medium in order and empties the cache. 0 or an errno.
int ModrvCacheFlush(ModrvUnit* unit);
