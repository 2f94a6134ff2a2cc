// Conversion between DOS date and time words and host times.
#include "pc/dos/file_time.h"

// Converts through local calendar fields both ways, so results depend on the host's time zone;
// only the direction to DOS clamps its input.
DosDateTime DosDateTimeFromHost(time_t hostTime) {
  tm local{};
  if (localtime_r(&hostTime, &local) == nullptr || local.tm_year < 80) {
    return DosDateTime{static_cast<uint16_t>(1 << 5 | 1), 0};
  }
  if (local.tm_year > 207) {
    return DosDateTime{static_cast<uint16_t>(127 << 9 | 12 << 5 | 31),
                       static_cast<uint16_t>(23 << 11 | 59 << 5 | 29)};
  }
  // tm_year counts from 1900 and tm_mon from 0: 15 March 2024 arrives as 124, 2, 15 and packs 44,
  // 3, 15 into 0x586F.
  uint16_t date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint16_t time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return DosDateTime{date, time};
}

time_t HostTimeFromDosDateTime(DosDateTime words) {
  tm local{};
  local.tm_year = (words.date >> 9) + 80;
  local.tm_mon = ((words.date >> 5) & 0x0F) - 1;
  local.tm_mday = words.date & 0x1F;
  local.tm_hour = words.time >> 11;
  local.tm_min = (words.time >> 5) & 0x3F;
  local.tm_sec = (words.time & 0x1F) * 2;
  local.tm_isdst = -1;  // let the host's rules say whether summer time applies
  // mktime normalizes out-of-range fields, so a date word of 0 (month -1, day 0) lands on 30
  // November 1979.
  return mktime(&local);
}
