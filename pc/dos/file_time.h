// DOS file date and time words and the host's modification time. DOS keeps local time with
// two-second resolution: date = (year - 1980) << 9 | month << 5 | day,
// time = hour << 11 | minute << 5 | seconds / 2.
#pragma once
#include <cstdint>
#include <ctime>

struct DosDateTime {
  uint16_t date;
  uint16_t time;
};

// The words for a host time, in local time. Times before 1980 read as 1980-01-01 00:00:00
// and times after 2107 as 2107-12-31 23:59:58, the range the words can hold.
DosDateTime DosDateTimeFromHost(time_t hostTime);

// The host time the words name, read as local time (odd seconds cannot be written).
time_t HostTimeFromDosDateTime(DosDateTime words);
