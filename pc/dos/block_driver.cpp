// Which block driver serves which DOS drive.
#include "pc/dos/block_driver.h"

#include <array>

namespace {
// Registrations sit in one table indexed by DOS drive number, so slot 0 stays empty; a null driver
// marks a free slot, and lookups return a copy.
constexpr uint8_t kLastDrive = 26;  // Z:
std::array<DosDriveEntry, kLastDrive + 1> drives{};
}  // namespace

bool DosRegisterBlockDriver(uint8_t drive, const DosBlockDriver* driver, void* context) {
  if (drive < 1 || drive > kLastDrive || driver == nullptr) return false;
  // A taken drive is refused, so replacing its driver means unregistering it first.
  if (drives[drive].driver != nullptr) return false;
  drives[drive] = DosDriveEntry{driver, context};
  return true;
}

void DosUnregisterBlockDriver(uint8_t drive) {
  if (drive >= 1 && drive <= kLastDrive) drives[drive] = DosDriveEntry{nullptr, nullptr};
}

DosDriveEntry DosBlockDriverFor(uint8_t drive) {
  if (drive < 1 || drive > kLastDrive) return DosDriveEntry{nullptr, nullptr};
  return drives[drive];
}
