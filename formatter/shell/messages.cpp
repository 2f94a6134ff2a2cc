// The message and notice boxes.
#include "formatter/shell/messages.h"

#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kBoxRow = 10;
}  // namespace

void ShowMessage(uint16_t number) {
  // A number past the table returns before the lookup, with no box, no bell and no wait for a key.
  if (number >= kMessageCount) return;
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kMessages[number], kCentre, kBoxRow, kAttrMessage);
  Beep();
  GetKey();
  CloseWindow(&window);
}

void ShowNotice(uint16_t number) {
  if (number >= kNoticeCount) return;
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kNotices[number], kCentre, kBoxRow, kAttrWindow);
  // The wait keeps the notice readable; which key ends it makes no difference.
  GetKey();
  CloseWindow(&window);
}
