// The formatter's start-up and exit, and the program as a whole.
#include "formatter/shell/main_flow.h"

#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/format_outcome.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/formats/unit_steps.h"
#include "formatter/shell/critical_error.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/screen_format_ui.h"
#include "formatter/shell/windows.h"

// The existing-format detection and the Super Floppy, NSR and AT hard-disk type flows.
const FormatRoutines kFormatRoutines = {
    DetectExistingFormat,
    SuperFloppyFormat,
    NsrFormat,
    AtHddFormat,
};

bool StartFormatter() {
  // Every question and notice of the flows on the screens, watched for the closing lines.
  WatchFormatUi(ScreenFormatUi());
  InitScreen();
  FillScreen(kBackgroundCharacter, kAttrBackground);
  ShowTitle();
  uint16_t refusal = StartPcSide();
  if (refusal != 0) {
    ShowMessage(refusal);
    return false;
  }
  InstallCriticalErrorHandler();
  return true;
}

void ExitFormatter(uint16_t formatFlags) {
  if ((formatFlags & kFlagRebootNeeded) != 0) ShowNotice(kNoticeReboot);
  RestoreScreen();
}

int FormatterMain(const FormatRoutines& routines) {
  if (!StartFormatter()) {
    ExitFormatter(0);
    return 1;
  }
  uint16_t formatFlags = 0;
  MainLoop(routines, &formatFlags);
  ExitFormatter(formatFlags);
  return 0;
}
