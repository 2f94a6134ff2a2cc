// DOS IOCTL for block devices: int 21h 4404h / 4405h and the generic lock of a removable
// medium (440Dh, CX=0848h), dispatched to whatever driver serves the drive, with device
// errors that need an answer passed through the critical-error vector (int 24h).
#include "pc/dos/ioctl.h"

#include "pc/dos/block_driver.h"
#include "pc/dos/critical.h"
#include "pc/dos/dos_system.h"

namespace {
// AH flags of int 24h for an error on a disk: bit 0 write, bits 1-2 the area (3 = data),
// bits 3-5 fail, retry and ignore allowed; bit 7 clear for a disk device.
constexpr uint8_t kCriticalDataArea = 0x06;
constexpr uint8_t kCriticalAllowAll = 0x38;
constexpr uint8_t kCriticalWrite = 0x01;

enum Direction { kReceive, kSend };

// Drive 0 is the current default drive, which here is always the boot drive.
uint8_t ResolveDrive(uint8_t drive) { return drive == 0 ? DosGetBootDrive() : drive; }

uint16_t Transfer(Direction direction, uint8_t drive, uint8_t* buffer, uint16_t* length) {
  uint8_t actual = ResolveDrive(drive);
  DosDriveEntry entry = DosBlockDriverFor(actual);
  if (entry.driver == nullptr) return kDosInvalidFunction;
  auto call = direction == kReceive ? entry.driver->ioctlReceive : entry.driver->ioctlSend;
  if (call == nullptr) return kDosInvalidFunction;
  for (;;) {
    uint16_t transferred = 0;
    DosDriverStatus status = call(entry.context, actual, buffer, *length, &transferred);
    if (status.outcome == kDriverDone) {
      *length = transferred;
      return 0;
    }
    if (status.outcome == kDriverFailed) return status.code;
    uint8_t flags = kCriticalAllowAll | kCriticalDataArea;
    if (direction == kSend) flags |= kCriticalWrite;
    uint16_t ax = static_cast<uint16_t>(flags << 8 | static_cast<uint8_t>(actual - 1));
    uint8_t action = DosRaiseCriticalError(ax, status.code & 0xFF, entry.driver->deviceHeader);
    if (action == kCriticalRetry) continue;
    // Ignore would have DOS pretend the request succeeded while the driver transferred
    // nothing, and the program would act on a reply that was never written. So ignore fails
    // the call with the error the device reported (19 + device code: 21 not ready, 30 read
    // fault, ...), which tells the caller what went wrong. Fail gives 83 (fail on int 24h)
    // as DOS does. Terminate cannot end the program from inside a request here without
    // skipping its own clean-up (the terminal restore), so it fails the call like Fail.
    if (action == kCriticalIgnore) return DosErrorOfDevice(static_cast<uint8_t>(status.code));
    return kDosFailOnInt24;
  }
}
}  // namespace

uint16_t DosIoctlReceive(uint8_t drive, uint8_t* buffer, uint16_t* length) {
  return Transfer(kReceive, drive, buffer, length);
}

uint16_t DosIoctlSend(uint8_t drive, uint8_t* buffer, uint16_t* length) {
  return Transfer(kSend, drive, buffer, length);
}

uint16_t DosLockMedium(uint8_t drive, uint8_t* parameters) {
  uint8_t actual = ResolveDrive(drive);
  DosDriveEntry entry = DosBlockDriverFor(actual);
  if (entry.driver == nullptr || entry.driver->lockMedium == nullptr) return kDosInvalidFunction;
  uint8_t count = parameters[1];
  DosDriverStatus status = entry.driver->lockMedium(entry.context, actual, parameters[0], &count);
  // DOS hands back the lock count the driver keeps, also when the driver refused the call
  // (unlocking a medium that is not locked leaves the count at 0).
  parameters[1] = count;
  if (status.outcome == kDriverDone) return 0;
  return status.outcome == kDriverFailed ? status.code : DosErrorOfDevice(static_cast<uint8_t>(status.code));
}
