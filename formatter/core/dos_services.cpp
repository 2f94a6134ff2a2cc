// The DOS version, boot drive and clock services.
#include "formatter/core/dos_services.h"

#include "pc/dos/dos_system.h"

void GetDosVersion(uint8_t* version) {
  DosVersion dos = DosGetVersion();
  version[0] = dos.minor;
  version[1] = dos.major;
}

uint16_t GetBootDrive() { return DosGetBootDrive(); }

void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second) {
  // One call for all three fields, so that they belong to the same moment.
  DosTime now = DosGetTime();
  *hour = now.hour;
  *minute = now.minute;
  *second = now.second;
}

uint32_t GetTimeHundredths() {
  DosTime now = DosGetTime();
  // 01:02:03.04 gives (62 x 60 + 3) x 100 + 4 = 372304; the last value of a day is 8639999.
  return ((uint32_t{now.hour} * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
}

void GetDate(uint16_t* year, uint8_t* month, uint8_t* day) {
  DosDate today = DosGetDate();
  *year = today.year;
  *month = today.month;
  *day = today.day;
}
