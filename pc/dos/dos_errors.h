// DOS error codes as int 21h returns them with the carry flag set. The programs test for
// particular codes (access denied is how DOS answers "make directory" for one that exists),
// so the file services over host directories report the same codes DOS would.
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
  kDosInvalidDrive = 15,
  kDosRemoveCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosSeekError = 25,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
};

// The DOS error closest to a host errno, for the calls that reach the host file system.
uint16_t DosErrorFromErrno(int error);
