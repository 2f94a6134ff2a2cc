// The format flows' questions and notices: the record in use and the headless one.
#include "formatter/core/format_ui.h"

namespace {
bool Abort(void*, uint16_t, uint16_t) { return false; }
void KeepLabel(void*, char*) {}
// 1 leaves the editor with nothing written; 0 would have the lists written.
uint16_t LeaveEditor(void*, uint16_t, uint16_t) { return 1; }
void NoNumber(void*, uint16_t) {}
void Nothing(void*) {}
void NoTime(void*, ClockTime) {}
bool NoRetry(void*, uint16_t) { return false; }

// Every function is filled in, so the flows can call through the record without testing for null.
constexpr FormatUi kHeadless{
    .context = nullptr,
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

// Only the pointer is kept: the caller's record must live as long as it is in use. `inUse` itself
// is never null.
void SetFormatUi(const FormatUi* ui) { inUse = ui != nullptr ? ui : &kHeadless; }
const FormatUi& FormatUiInUse() { return *inUse; }
const FormatUi* HeadlessFormatUi() { return &kHeadless; }
