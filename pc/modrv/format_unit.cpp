// The unit's own low-level format.
#include "pc/modrv/format_unit.h"

#include <ctime>

#include "pc/modrv/medium.h"
#include "pc/modrv/scsi_drive.h"

namespace {
constexpr long kPollPauseMillis = 20;

// Nanoseconds, so that a format is never reported done a fraction of a millisecond early.
int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void Pause(long millis) {
  timespec pause{millis / 1000, (millis % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
}  // namespace

DosDriverStatus ModrvStartFormat(ModrvUnit* unit) {
  ModrvUpdateFormat(unit);
  if (unit->faults.notReady || unit->formatting) return DriverFailed(kDosDriveNotReady);
  if (ModrvWriteProtected(*unit)) return DriverFailed(kDosWriteProtect);
  // A real drive formats the medium itself: nothing is cleared from here.
  if (unit->scsi) return ModrvScsiStartFormat(unit);
  // The medium is cleared at once, as the unit's first pass over it would: whatever was on
  // it is gone even when the format is later reported failed.
  unit->probeTable.clear();
  if (ModrvClearMedium(unit) != 0) return DriverFailed(kDosGeneralFailure);
  unit->formatting = true;
  unit->formatStartNanos = NowNanos();
  unit->formatState = kFormatRunning;
  return DriverDone();
}

void ModrvUpdateFormat(ModrvUnit* unit) {
  if (unit->scsi) return;  // a drive's format ends when the drive says so
  if (!unit->formatting || NowNanos() - unit->formatStartNanos < int64_t{unit->formatMillis} * 1000000) return;
  unit->formatting = false;
  unit->formatState = unit->faults.formatEndState;
  // An image cut by another program while the format ran holds less than the format made.
  if (ModrvCheckMediumSize(unit) != 0) unit->formatState = kFormatFailed;
  if (unit->formatState != kFormatFinished) return;
  // A medium that needed the format is ready for use after it.
  if (unit->mediumType == 0x81) unit->mediumType = 1;
  if (unit->mediumType == 0x84) unit->mediumType = 4;
}

uint8_t ModrvPollFormat(ModrvUnit* unit) {
  if (unit->scsi) return ModrvScsiPollFormat(unit);
  ModrvUpdateFormat(unit);
  if (unit->formatting) {
    Pause(kPollPauseMillis);
    ModrvUpdateFormat(unit);
  }
  return unit->formatState;
}
