// The unit steps both front ends call.
#include "formatter/formats/unit_steps.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/dos_services.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/message_texts.h"
#include "formatter/device/driver_io.h"
#include "formatter/device/low_level.h"
#include "formatter/device/requests.h"

namespace {
constexpr uint16_t kLowestDosVersion = 0x0500;
}  // namespace

uint16_t StartPcSide() {
  uint8_t version[2] = {};
  GetDosVersion(version);
  if ((version[1] << 8 | version[0]) < kLowestDosVersion) return kMessageDosVersion;
  if (FindDriver() != 0) return kMessageNoDriver;
  bootDrive = GetBootDrive();
  return 0;
}

UnitTake CheckUnit(uint16_t drive, bool lowLevelAllowed) {
  UnitTake take{};
  take.readable = GetMediumInfo(drive, &take.mediumType, &take.blockCount, &take.blockLength) == 0;
  // The zeroed take leaves mayTake false, so a medium whose information cannot be read is not
  // taken.
  if (!take.readable) return take;
  take.check = CheckMedium(take.mediumType, take.blockLength);
  bool needsLowLevel = take.check.verdict == kMediumNeedsLowLevel;
  take.mayTake = take.check.verdict != kMediumRefused && (!needsLowLevel || lowLevelAllowed);
  return take;
}

void LockUnit(uint16_t drive) {
  uint8_t count = 0;
  LockMedium(static_cast<uint8_t>(drive), kLockMedium, &count);
}

void ReleaseUnit(uint16_t drive) {
  // Starts at 0, so a query that leaves it unwritten unlocks nothing.
  uint8_t count = 0;
  LockMedium(static_cast<uint8_t>(drive), kQueryLock, &count);
  // A count of 2 or more leaves the medium locked, since another holder shares the lock.
  if (count == 1) LockMedium(static_cast<uint8_t>(drive), kUnlockMedium, &count);
}

const FormatOutcome& RunUnitFormat(uint16_t type, FormatFlow flow, uint16_t drive, uint16_t existing) {
  BeginFormatOutcome(drive, type);
  // For kFormatLowLevel neither flow nor existing is used; for any other type flow is called
  // unchecked and must not be null.
  uint16_t result = type == kFormatLowLevel ? LowLevelFormat(drive) : flow(drive, existing);
  return EndFormatOutcome(result);
}
