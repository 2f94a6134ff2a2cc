// The formatter's critical-error handler: when DOS meets a device error that needs the
// user's answer, a window of the formatter's own asks whether to ignore it or retry,
// instead of DOS's prompt over the screen. It names the drive that failed.
#pragma once
#include <cstdint>

// ax: AH error flags, AL the failing drive (0 = A:, named in the window; the boot drive
// when AH bit 7 says the error is not a disk's); di: the device error code in its low byte
// (0x0B read fault, anything else reads as not ready); deviceHeader: the failing
// driver's header. Shows the window, waits for "I" or "R" (either case) and returns it
// as a capital.
uint8_t CriticalErrorHandler(uint16_t ax, uint16_t di, const void* deviceHeader);

// Puts the handler on the DOS critical-error vector: "I" answers ignore, "R" retry.
// It stays there until the program ends.
void InstallCriticalErrorHandler();
