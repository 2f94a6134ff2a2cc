// The DOS services every layer of the formatter may use besides the device driver: the
// version, the boot drive, the time of day and the date, and the absolute disk read.
#pragma once
#include <cstdint>

// version[0] = minor, version[1] = major: read as a little-endian word, major x 256 + minor.
void GetDosVersion(uint8_t* version);
// 1 = A:, 2 = B:, 3 = C: ...
uint16_t GetBootDrive();
void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second);
// The same call's time of day in hundredths of a second since midnight (DL holds them).
uint32_t GetTimeHundredths();
// The date (int 21h AH=2Ah): year 1980..2099, month 1..12, day 1..31.
void GetDate(uint16_t* year, uint8_t* month, uint8_t* day);

// Reads `count` logical sectors of DOS drive `drive` (1 = A:) from `firstSector` with the
// large-disk absolute read. 0 on success; a device error code 1..8, 11, 12 or 15 comes
// back as 0xF500 plus the code, any other as 0xFFFF.
uint16_t AbsoluteRead(uint8_t drive, uint32_t firstSector, uint16_t count, uint8_t* buffer);
