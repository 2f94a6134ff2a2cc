// DOS IOCTL for block devices, as the formatter calls it: receive and send control data
// (int 21h AX=4404h / 4405h) and the generic IOCTL lock or unlock of a removable medium
// (int 21h AX=440Dh, category 08h, function 48h). Drive 0 is the current default drive,
// 1 = A:. Whatever driver serves the drive answers; a drive no driver serves, or one whose
// driver takes no IOCTL, fails with DOS error 1.
#pragma once
#include <cstdint>

// Carry clear: returns 0 and *length becomes the bytes transferred (AX).
// Carry set: returns the DOS error code (1 invalid function, 5 access denied, 6 invalid
// handle, 13 invalid data, 21 drive not ready, 29 write fault, 30 read fault, 31 general
// failure, ...) and *length is left as it was.
uint16_t DosIoctlReceive(uint8_t drive, uint8_t* buffer, uint16_t* length);
uint16_t DosIoctlSend(uint8_t drive, uint8_t* buffer, uint16_t* length);

// parameters[0] = function (0 lock, 1 unlock, 2 query); DOS writes the drive's lock count
// into parameters[1]. Returns 0 or a DOS error code.
uint16_t DosLockMedium(uint8_t drive, uint8_t* parameters);
