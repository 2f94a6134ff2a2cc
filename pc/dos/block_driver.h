// Block device drivers as DOS sees them: each DOS drive (1 = A: .. 26 = Z:) is served by at
// most one driver, which answers the IOCTL calls for it. A driver reports each request as
// done, failed with a DOS error, or failed with a device error that needs the user's answer
// (a critical error, which DOS passes to the int 24h vector before it fails or repeats the
// request).
#pragma once
#include <cstdint>

#include "pc/dos/dos_errors.h"

enum DosDriverOutcome : uint8_t {
  kDriverDone = 0,
  kDriverFailed = 1,    // code is the DOS error the call fails with
  kDriverCritical = 2,  // code is the device error code (0x02 not ready, 0x0B read fault, ...)
};

struct DosDriverStatus {
  DosDriverOutcome outcome;
  uint16_t code;
};

inline DosDriverStatus DriverDone() { return DosDriverStatus{kDriverDone, 0}; }
inline DosDriverStatus DriverFailed(uint16_t dosError) { return DosDriverStatus{kDriverFailed, dosError}; }
inline DosDriverStatus DriverCritical(uint8_t deviceError) {
  return DosDriverStatus{kDriverCritical, deviceError};
}

// DOS device error codes that drivers report and int 24h / int 25h pass on.
enum : uint8_t {
  kDeviceWriteProtect = 0x00,
  kDeviceUnknownUnit = 0x01,
  kDeviceNotReady = 0x02,
  kDeviceUnknownCommand = 0x03,
  kDeviceSectorNotFound = 0x08,
  kDeviceWriteFault = 0x0A,
  kDeviceReadFault = 0x0B,
  kDeviceGeneralFailure = 0x0C,
};

// The DOS error a caller sees for a device error code: 19 + code (21 not ready, 30 read fault).
inline uint16_t DosErrorOfDevice(uint8_t deviceError) { return static_cast<uint16_t>(kDosWriteProtect + deviceError); }

// One driver's entry points. `drive` is the DOS drive the request is for (1 = A:, never 0:
// DOS resolves the default drive first). An entry left null makes DOS fail that call with
// error 1, as for a driver that takes no IOCTL.
struct DosBlockDriver {
  // int 21h 4404h: the driver reads its request from `buffer` and writes its reply into it,
  // never beyond `length` bytes; *transferred is what DOS returns in AX.
  DosDriverStatus (*ioctlReceive)(void* context, uint8_t drive, uint8_t* buffer, uint16_t length,
                                  uint16_t* transferred);
  // int 21h 4405h: the driver takes `length` bytes of control data from `buffer`.
  DosDriverStatus (*ioctlSend)(void* context, uint8_t drive, uint8_t* buffer, uint16_t length,
                               uint16_t* transferred);
  // int 21h 440Dh, CX=0848h: function 0 lock, 1 unlock, 2 query; *lockCount is the drive's
  // lock count after the call.
  DosDriverStatus (*lockMedium)(void* context, uint8_t drive, uint8_t function, uint8_t* lockCount);
  // What DOS passes to int 24h in BP:SI for this driver's errors.
  const void* deviceHeader;
};

// Makes `driver` serve `drive` (1..26) with `context` handed back on every call. False when
// the drive number is out of range or another driver already serves it.
bool DosRegisterBlockDriver(uint8_t drive, const DosBlockDriver* driver, void* context);

// Drops whatever serves `drive`.
void DosUnregisterBlockDriver(uint8_t drive);

struct DosDriveEntry {
  const DosBlockDriver* driver;
  void* context;
};

// The driver serving `drive` (1..26), or {null, null}. Drive 0 is not resolved here.
DosDriveEntry DosBlockDriverFor(uint8_t drive);
