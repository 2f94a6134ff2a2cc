// DOS far pointers for buffers handed to a driver: a table of live buffers.
#include "pc/dos/far_pointer.h"

#include <array>

namespace {
struct FarSlot {
  uint8_t* base;
  size_t size;
};

// Requests are one at a time, so a handful of live buffers is plenty.
std::array<FarSlot, 64> slots{};

// Segment values start at 0x1000 so a far address is never 0 and looks like one.
constexpr uint32_t kFirstSegment = 0x1000;
}  // namespace

uint32_t DosFarAddress(void* buffer, size_t size) {
  if (buffer == nullptr) return 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].base == nullptr) {
      slots[i] = FarSlot{static_cast<uint8_t*>(buffer), size};
      return (kFirstSegment + static_cast<uint32_t>(i)) << 16;
    }
  }
  return 0;
}

void* DosFarResolve(uint32_t far, size_t length) {
  uint32_t segment = far >> 16;
  uint32_t offset = far & 0xFFFF;
  if (segment < kFirstSegment || segment - kFirstSegment >= slots.size()) return nullptr;
  const FarSlot& slot = slots[segment - kFirstSegment];
  if (slot.base == nullptr || offset > slot.size || length > slot.size - offset) return nullptr;
  return slot.base + offset;
}

void DosFarRelease(uint32_t far) {
  uint32_t segment = far >> 16;
  if (segment < kFirstSegment || segment - kFirstSegment >= slots.size()) return;
  slots[segment - kFirstSegment] = FarSlot{nullptr, 0};
}
