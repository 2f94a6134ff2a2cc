// The DOS facts both programs ask for: the version (int 21h AH=30h), the boot drive
// (int 21h AX=3305h), the date (int 21h AH=2Ah) and the time of day (int 21h AH=2Ch). The host sets them from its
// options before the program starts; tests inject the clock.
#pragma once
#include <cstdint>

struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// int 21h AH=30h: AL = major, AH = minor. Default 6.22.
DosVersion DosGetVersion();
void DosSetVersion(DosVersion version);

// Parses "X.Y" as users write DOS versions: two minor digits stand as they are ("4.01",
// "6.22", "3.30"); one digit is the tens ("3.3" is 3.30, "5.0" is 5.00).
bool DosParseVersion(const char* text, DosVersion* version);

// int 21h AX=3305h: DL = boot drive, 1 = A:. Default 3 (C:).
uint8_t DosGetBootDrive();
void DosSetBootDrive(uint8_t drive);

// int 21h AH=2Ch. The clock is the host's local time unless a test replaces it;
// a null source puts the host clock back.
using DosClockSource = DosTime (*)();
DosTime DosGetTime();
void DosSetClockSource(DosClockSource source);

struct DosDate {
  uint16_t year;  // 1980..2099
  uint8_t month;  // 1..12
  uint8_t day;    // 1..31
};

// int 21h AH=2Ah: the host's local date unless a test replaces it; a null source puts the
// host's date back.
using DosDateSource = DosDate (*)();
DosDate DosGetDate();
void DosSetDateSource(DosDateSource source);
