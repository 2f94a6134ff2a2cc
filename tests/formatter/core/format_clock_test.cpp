// The low-level format window's times: the "hh:mm:ss" form and the elapsed time, across
// midnight included.
#include <gtest/gtest.h>

#include <string>

#include "formatter/core/format_clock.h"

namespace {
std::string Text(ClockTime time) {
  // Eight characters of "hh:mm:ss" plus the terminating NUL, which the conversion to std::string
  // needs to find the end.
  char text[9];
  FormatClockTime(time, text);
  return text;
}

struct ElapsedCase {
  ClockTime start;
  ClockTime now;
  const char* elapsed;
};

TEST(FormatClock, ElapsedTimeBorrowsAndWrapsAtMidnight) {
  // In the first row 10 - 30 seconds borrows a minute and leaves 40, 3 - 1 - 58 minutes borrows an
  // hour and leaves 4, and 0 - 1 - 23 hours wraps by 24 to 0.
  const ElapsedCase cases[] = {
      {{23, 58, 30}, {0, 3, 10}, "00:04:40"},
      {{22, 0, 0}, {1, 0, 0}, "03:00:00"},
      {{10, 0, 0}, {10, 0, 0}, "00:00:00"},
      {{10, 59, 59}, {11, 0, 0}, "00:00:01"},
      {{12, 30, 45}, {12, 31, 15}, "00:00:30"},
      {{8, 15, 0}, {9, 5, 20}, "00:50:20"},
      {{0, 0, 1}, {23, 59, 59}, "23:59:58"},
      {{23, 59, 59}, {0, 0, 0}, "00:00:01"},
  };
  for (const ElapsedCase& c : cases) {
    // Compared as text, so a fault in FormatClockTime can fail a row too; the message tells the
    // row by its two times.
    EXPECT_EQ(Text(ElapsedTime(c.start, c.now)), c.elapsed)
        << Text(c.start) << " to " << Text(c.now);
  }
}

TEST(FormatClock, EveryFieldHasTwoDigits) {
  EXPECT_EQ(Text({9, 5, 7}), "09:05:07");
  EXPECT_EQ(Text({0, 0, 0}), "00:00:00");
  EXPECT_EQ(Text({23, 59, 59}), "23:59:59");
}
}  // namespace
