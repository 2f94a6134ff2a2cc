// The DOS critical-error vector (int 24h). When a device driver reports an error that
// needs the user's answer (drive not ready, read fault) during a DOS call, DOS calls the
// program's handler and acts on the action code it returns.
#pragma once
#include <cstdint>

enum : uint8_t {
  kCriticalIgnore = 0,
  kCriticalRetry = 1,
  kCriticalTerminate = 2,
  kCriticalFail = 3,
};

// ax: AH error flags, AL failing drive (0 = A:); di: device error code in the low byte
// (0x02 drive not ready, 0x0B read fault, ...); deviceHeader: the failing driver's header.
using CriticalErrorVector = uint8_t (*)(uint16_t ax, uint16_t di, const void* deviceHeader);

// Installs the program's handler; null restores the default, which fails the call.
void DosSetCriticalErrorVector(CriticalErrorVector handler);

// Called by the DOS services when a driver reports a critical error; returns the
// handler's action code (kCriticalFail when no handler is installed).
uint8_t DosRaiseCriticalError(uint16_t ax, uint16_t di, const void* deviceHeader);
