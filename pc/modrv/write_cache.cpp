// The modelled write cache of the power-cut fault.
#include "pc/modrv/write_cache.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "pc/modrv/medium.h"

int ModrvCacheWrite(ModrvUnit* unit, uint32_t sector, uint32_t count, const uint8_t* buffer) {
  if (++unit->blockWrites == unit->faults.powerCut) {
    // The drive had started on this write when the power went: it is on the medium, and
    // what the cache held before it is gone.
    ModrvWriteSectors(unit, sector, count, buffer);
    unit->heldWrites.clear();
    kill(getpid(), SIGKILL);
  }
  unit->heldWrites.push_back(ModrvHeldWrite{sector, std::vector<uint8_t>(buffer, buffer + size_t{count} * 512)});
  return 0;
}

int ModrvCacheRead(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer) {
  if (int result = ModrvReadSectors(unit, sector, count, buffer)) return result;
  const uint64_t first = uint64_t{sector} * 512;
  const uint64_t end = first + uint64_t{count} * 512;
  for (const ModrvHeldWrite& held : unit.heldWrites) {
    const uint64_t heldFirst = uint64_t{held.sector} * 512;
    const uint64_t heldEnd = heldFirst + held.bytes.size();
    const uint64_t from = std::max(first, heldFirst);
    const uint64_t to = std::min(end, heldEnd);
    if (from < to) std::memcpy(buffer + (from - first), held.bytes.data() + (from - heldFirst), to - from);
  }
  return 0;
}

int ModrvCacheFlush(ModrvUnit* unit) {
  for (const ModrvHeldWrite& held : unit->heldWrites) {
    int result = ModrvWriteSectors(unit, held.sector, static_cast<uint32_t>(held.bytes.size() / 512), held.bytes.data());
    if (result != 0) return result;
  }
  unit->heldWrites.clear();
  return ModrvFlushMedium(unit);
}
