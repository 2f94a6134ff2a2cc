// Times shown while the unit low-level formats: the clock as "hh:mm:ss", and the time elapsed
// since the format started, which may run past midnight.
#pragma once
#include <cstdint>

struct ClockTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

// now - start, each field borrowing from the next, the hours taken modulo 24: a format
// started at 23:58:30 and seen at 00:03:10 has run 00:04:40.
ClockTime ElapsedTime(ClockTime start, ClockTime now);

// Eight characters and a NUL: two digits each for hour, minute and second with colons
// between, so 9:05:07 reads "09:05:07".
void FormatClockTime(ClockTime time, char* text);
