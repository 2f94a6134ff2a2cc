// The screens behind the format flows' record of questions and notices.
#include "formatter/shell/screen_format_ui.h"

#include <cstddef>

#include "formatter/shell/messages.h"
#include "formatter/shell/partition_editor.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr uint16_t kExecute = 0;
constexpr uint16_t kTimeColumn = 17;
constexpr uint16_t kStartTimeRow = 3;
constexpr uint16_t kElapsedTimeRow = 4;
constexpr uint16_t kNotReadyRow = 10;
constexpr size_t kDriveLetterColumn = 16;

// The one window each of these stands in at a time: the progress over the whole medium
// (the partitions' windows are drawn over it and go with it) and the low-level format's.
WindowRec progressWindow{};
WindowRec lowLevelWindow{};

// The dialogs name the drive from CurrentUnit, which is the unit the flows are given.
bool Confirm(uint16_t question, uint16_t) {
  uint16_t dialog = question == kQuestionLowLevelFormat ? kDialogLowLevelFormat : kDialogFormat;
  uint16_t selection = kExecute;
  return ChoiceDialog(dialog, kChoiceExecuteAbort, &selection) == 0 && selection == kExecute;
}

void AskLabel(char* label) { AskVolumeLabel(label); }

void OpenProgress(uint16_t partition) {
  if (partition == kProgressWholeMedium) {
    OpenProgressWindow(&progressWindow);
  } else {
    OpenPartitionProgressWindow(partition);
  }
}

void CloseProgress() { CloseWindow(&progressWindow); }

void ShowTime(uint16_t row, ClockTime time) {
  char text[9];
  FormatClockTime(time, text);
  PutStringInWindow(kTimeColumn, row, &lowLevelWindow, kAttrWindow, text);
}

void LowLevelStart(ClockTime start) {
  OpenLowLevelWindow(&lowLevelWindow);
  ShowTime(kStartTimeRow, start);
}

void LowLevelRunning(ClockTime elapsed) { ShowTime(kElapsedTimeRow, elapsed); }

void LowLevelEnd() { CloseWindow(&lowLevelWindow); }

// "Not ready reading" the boot drive: true for Enter (retry), false for Esc.
bool RetryNotReady(uint16_t drive) {
  char driveLine[] = "         Drive   :         ";
  driveLine[kDriveLetterColumn] = DriveLetter(drive);
  const char* const lines[] = {"     Not ready reading     ", driveLine, " <Enter>Retry  <ESC>Cansel ", "", ""};
  WindowRec window;
  OpenWindow(kWindowShadow, &window, lines, kCentre, kNotReadyRow, kAttrMessage);
  Beep();
  uint16_t key = 0;
  do {
    key = GetKey();
  } while (key != kKeyEnter && key != kKeyEsc);
  CloseWindow(&window);
  return key == kKeyEnter;
}

constexpr FormatUi kScreens{
    .context = nullptr,
    .confirm = [](void*, uint16_t a, uint16_t b) { return Confirm(a, b); },
    .askLabel = [](void*, char* a) { return AskLabel(a); },
    .editPartitions = [](void*, uint16_t a, uint16_t b) { return PartitionEditor(a, b); },
    .message = [](void*, uint16_t a) { return ShowMessage(a); },
    .notice = [](void*, uint16_t a) { return ShowNotice(a); },
    .superFloppyDone = [](void*, uint16_t a) { return ShowSuperFloppyDone(a); },
    .progressOpen = [](void*, uint16_t a) { return OpenProgress(a); },
    .progressStep = [](void*) { return StepProgressBar(); },
    .progressClose = [](void*) { return CloseProgress(); },
    .lowLevelStart = [](void*, ClockTime a) { return LowLevelStart(a); },
    .lowLevelRunning = [](void*, ClockTime a) { return LowLevelRunning(a); },
    .lowLevelEnd = [](void*) { return LowLevelEnd(); },
    .retryBootDrive = [](void*, uint16_t a) { return RetryNotReady(a); },
};
}  // namespace

const FormatUi* ScreenFormatUi() { return &kScreens; }
