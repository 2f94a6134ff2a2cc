// The low-level format with its time window.
#include "formatter/device/low_level.h"

#include "formatter/device/format_clock.h"
#include "formatter/device/requests.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/status.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kTimeColumn = 17;
constexpr uint16_t kStartTimeRow = 3;
constexpr uint16_t kElapsedTimeRow = 4;
constexpr uint16_t kExecute = 0;

enum : uint8_t {
  kFormatRunning = 0,
  kFormatFinished = 1,
};

ClockTime ReadClock() {
  ClockTime time{};
  GetTime(&time.hour, &time.minute, &time.second);
  return time;
}

void ShowTime(const WindowRec& window, uint16_t row, ClockTime time) {
  char text[9];
  FormatClockTime(time, text);
  PutStringInWindow(kTimeColumn, row, &window, kAttrWindow, text);
}

// Polls until the unit reports the end; the keyboard is not read, so keys typed in the
// meantime wait for the next box.
uint16_t PollFormat(uint16_t drive, const WindowRec& window, ClockTime start) {
  for (;;) {
    ShowTime(window, kElapsedTimeRow, ElapsedTime(start, ReadClock()));
    uint8_t state = 0;
    if (GetFormatStatus(drive, &state) != 0) return kStatusUnknown;
    if (state == kFormatFinished) return kStatusOk;
    if (state != kFormatRunning) return kStatusUnknown;
  }
}
}  // namespace

uint16_t RunFormatUnit(uint16_t drive) {
  WindowRec window;
  OpenLowLevelWindow(&window);
  ClockTime start = ReadClock();
  ShowTime(window, kStartTimeRow, start);

  uint16_t status = StartFormatUnit(drive);
  if (status == kStatusOk) status = PollFormat(drive, window, start);
  CloseWindow(&window);
  return status;
}

uint16_t LowLevelFormat(uint16_t drive) {
  uint16_t selection = kExecute;
  if (ChoiceDialog(kDialogLowLevelFormat, kChoiceExecuteAbort, &selection) != 0) return 1;
  if (selection != kExecute) return 1;

  uint16_t status = RunFormatUnit(drive);
  if (status != kStatusOk) {
    ShowMessage(kMessageFormatUnitError);
    return status;
  }
  ShowNotice(kNoticeLowLevelDone);
  return kStatusOk;
}
