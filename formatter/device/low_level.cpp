// The low-level format: the question, the format command and its polls, with the times
// shown through the format flows' record.
#include "formatter/device/low_level.h"

#include "formatter/core/dos_services.h"
#include "formatter/core/format_clock.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"

namespace {
enum : uint8_t {
  kFormatRunning = 0,
  kFormatFinished = 1,
};

ClockTime ReadClock() {
  ClockTime time{};
  GetTime(&time.hour, &time.minute, &time.second);
  return time;
}

// Polls until the unit reports the end; the keyboard is not read, so keys typed in the
// meantime wait for the next box.
uint16_t PollFormat(uint16_t drive, ClockTime start) {
  const FormatUi& ui = FormatUiInUse();
  for (;;) {
    ui.lowLevelRunning(ui.context, ElapsedTime(start, ReadClock()));
    uint8_t state = 0;
    if (GetFormatStatus(drive, &state) != 0) return kStatusUnknown;
    if (state == kFormatFinished) return kStatusOk;
    if (state != kFormatRunning) return kStatusUnknown;
  }
}
}  // namespace

uint16_t RunFormatUnit(uint16_t drive) {
  const FormatUi& ui = FormatUiInUse();
  ClockTime start = ReadClock();
  ui.lowLevelStart(ui.context, start);
  uint16_t status = StartFormatUnit(drive);
  if (status == kStatusOk) status = PollFormat(drive, start);
  ui.lowLevelEnd(ui.context);
  return status;
}

uint16_t LowLevelFormat(uint16_t drive) {
  const FormatUi& ui = FormatUiInUse();
  if (!ui.confirm(ui.context, kQuestionLowLevelFormat, drive)) return 1;
  uint16_t status = RunFormatUnit(drive);
  if (status != kStatusOk) {
    ui.message(ui.context, kMessageFormatUnitError);
    return status;
  }
  ui.notice(ui.context, kNoticeLowLevelDone);
  return kStatusOk;
}
