// Times shown while the unit low-level formats.
#include "formatter/core/format_clock.h"

ClockTime ElapsedTime(ClockTime start, ClockTime now) {
  int second = now.second - start.second;
  int minute = now.minute - start.minute;
  int hour = now.hour - start.hour;
  if (second < 0) {
    second += 60;
    --minute;
  }
  if (minute < 0) {
    minute += 60;
    --hour;
  }
  hour = ((hour % 24) + 24) % 24;
  return ClockTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                   static_cast<uint8_t>(second)};
}

namespace {
// Each value as its tens and its units digit; the clock never goes past 99.
void WriteTwoDigits(uint8_t value, char* at) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}
}  // namespace

void FormatClockTime(ClockTime time, char* text) {
  WriteTwoDigits(time.hour, text);
  text[2] = ':';
  WriteTwoDigits(time.minute, text + 3);
  text[5] = ':';
  WriteTwoDigits(time.second, text + 6);
  text[8] = '\0';
}
