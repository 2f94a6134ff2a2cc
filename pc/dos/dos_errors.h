// DOS error codes as int 21h returns them with the carry flag set, for the file services and
// the IOCTL calls alike. The programs test for particular codes (access denied is how DOS
// answers "make directory" for one that exists), so the stand-in reports the codes DOS would.
#pragma once
#include <cstdint>

enum : uint16_t {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosInvalidAccessCode = 12,
  kDosInvalidData = 13,
  kDosInvalidDrive = 15,
  kDosRemoveCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosWriteProtect = 19,  // a device error code reaches the caller as 19 + code
  kDosDriveNotReady = 21,
  kDosUnknownCommand = 22,  // device error 3
  kDosSeekError = 25,
  kDosSectorNotFound = 27,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
  // Device error 0x0F: the medium was changed under a request meant for the one before.
  kDosInvalidDiskChange = 34,
  kDosFailOnInt24 = 83,
  kDosVolumeNotLocked = 0xB0,
  kDosLockCountExceeded = 0xB4,
};

// The DOS error closest to a host errno, for the calls that reach the host file system.
uint16_t DosErrorFromErrno(int error);
