// The formatter's heap over the host allocator, with a fault setting.
#include "formatter/core/heap.h"

#include <cstdlib>

namespace {
uint32_t countdown = 0;  // requests until the one that fails; 0: no fault set
bool persistentFault = false;
bool dry = false;
size_t blocksInUse = 0;

bool RequestFails() {
  if (dry) return true;
  if (countdown == 0) return false;
  if (--countdown > 0) return false;
  dry = persistentFault;
  return true;
}
}  // namespace

uint8_t* HeapAllocate(size_t bytes) {
  if (RequestFails()) return nullptr;
  // A zero-byte request still gives a block of its own, so that it can be released.
  auto* block = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
  if (block != nullptr) ++blocksInUse;
  return block;
}

void HeapRelease(void* block) {
  if (block == nullptr) return;
  std::free(block);
  --blocksInUse;
}

void HeapSetFault(uint32_t nth, bool persistent) {
  countdown = nth;
  persistentFault = persistent;
  dry = false;
}

size_t HeapBlocksInUse() { return blocksInUse; }
