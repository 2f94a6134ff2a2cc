// The format flows' questions and notices: the record in use and the headless one.
#include "formatter/core/format_ui.h"

namespace {
bool Abort(uint16_t, uint16_t) { return false; }
void KeepLabel(char*) {}
uint16_t LeaveEditor(uint16_t, uint16_t) { return 1; }
void NoNumber(uint16_t) {}
void Nothing() {}
void NoTime(ClockTime) {}
bool NoRetry(uint16_t) { return false; }

constexpr FormatUi kHeadless{
    .confirm = Abort,
    .askLabel = KeepLabel,
    .editPartitions = LeaveEditor,
    .message = NoNumber,
    .notice = NoNumber,
    .superFloppyDone = NoNumber,
    .progressOpen = NoNumber,
    .progressStep = Nothing,
    .progressClose = Nothing,
    .lowLevelStart = NoTime,
    .lowLevelRunning = NoTime,
    .lowLevelEnd = Nothing,
    .retryBootDrive = NoRetry,
};
const FormatUi* inUse = &kHeadless;
}  // namespace

void SetFormatUi(const FormatUi* ui) { inUse = ui != nullptr ? ui : &kHeadless; }
const FormatUi& FormatUiInUse() { return *inUse; }
const FormatUi* HeadlessFormatUi() { return &kHeadless; }
