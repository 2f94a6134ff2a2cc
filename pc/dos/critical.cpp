// The DOS critical-error vector (int 24h).
#include "pc/dos/critical.h"

namespace {
// One handler slot serves every raised error; while it is null, raising one returns kCriticalFail
// at once.
CriticalErrorVector vector = nullptr;
}

void DosSetCriticalErrorVector(CriticalErrorVector handler) { vector = handler; }

uint8_t DosRaiseCriticalError(uint16_t ax, uint16_t di, const void* deviceHeader) {
  if (vector == nullptr) return kCriticalFail;
  return vector(ax, di, deviceHeader);
}
