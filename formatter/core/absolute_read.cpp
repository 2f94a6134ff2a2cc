// The absolute disk read (int 25h, large-disk form) and its error codes.
#include "formatter/core/dos_services.h"
#include "formatter/core/status.h"
#include "pc/dos/absolute_disk.h"

namespace {
// The device error codes int 25h reports that have a status of their own.
bool HasOwnStatus(uint8_t code) {
  return (code >= 1 && code <= 8) || code == 11 || code == 12 || code == 15;
}
}  // namespace

uint16_t AbsoluteRead(uint8_t drive, uint32_t firstSector, uint16_t count, uint8_t* buffer) {
  // int 25h counts drives from 0 = A:.
  uint8_t code = DosAbsoluteRead(static_cast<uint8_t>(drive - 1), firstSector, count, buffer);
  if (code == 0) return 0;
  return HasOwnStatus(code) ? static_cast<uint16_t>(kStatusAbsoluteReadBase + code) : kStatusUnknown;
}
