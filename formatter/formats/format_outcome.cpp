// The outcomes of the format flows, and the watch that notes them.
#include "formatter/formats/format_outcome.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "formatter/core/format_codes.h"
#include "formatter/core/message_texts.h"
#include "formatter/device/driver_io.h"
#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"

namespace {
constexpr uint16_t kDrives = 27;  // 1 = A: up to 26 = Z:

FormatOutcome running{};
uint32_t writesBefore = 0;  // the request set's count of medium writes when the flow began
volatile uint16_t runningDrive = 0;
FormatOutcome kept[kDrives];
bool keptAny[kDrives];
const FormatUi* inner = nullptr;

const FormatUi& Inner() { return inner != nullptr ? *inner : *HeadlessFormatUi(); }

bool Confirm(void*, uint16_t question, uint16_t drive) { return Inner().confirm(Inner().context, question, drive); }
void AskLabel(void*, char* label) { Inner().askLabel(Inner().context, label); }
uint16_t EditPartitions(void*, uint16_t mode, uint16_t cannotAdd) {
  return Inner().editPartitions(Inner().context, mode, cannotAdd);
}
void Message(void*, uint16_t number) {
  running.message = number;
  Inner().message(Inner().context, number);
}
void Notice(void*, uint16_t number) { Inner().notice(Inner().context, number); }
void SuperFloppyDone(void*, uint16_t freeMegabytes) {
  running.freeMegabytes = freeMegabytes;
  Inner().superFloppyDone(Inner().context, freeMegabytes);
}
void ProgressOpen(void*, uint16_t partition) { Inner().progressOpen(Inner().context, partition); }
void ProgressStep(void*) { Inner().progressStep(Inner().context); }
void ProgressClose(void*) { Inner().progressClose(Inner().context); }
void LowLevelStart(void*, ClockTime start) { Inner().lowLevelStart(Inner().context, start); }
void LowLevelRunning(void*, ClockTime elapsed) { Inner().lowLevelRunning(Inner().context, elapsed); }
void LowLevelEnd(void*) { Inner().lowLevelEnd(Inner().context); }
bool RetryBootDrive(void*, uint16_t drive) { return Inner().retryBootDrive(Inner().context, drive); }

constexpr FormatUi kWatch{
    .context = nullptr,
    .confirm = Confirm,
    .askLabel = AskLabel,
    .editPartitions = EditPartitions,
    .message = Message,
    .notice = Notice,
    .superFloppyDone = SuperFloppyDone,
    .progressOpen = ProgressOpen,
    .progressStep = ProgressStep,
    .progressClose = ProgressClose,
    .lowLevelStart = LowLevelStart,
    .lowLevelRunning = LowLevelRunning,
    .lowLevelEnd = LowLevelEnd,
    .retryBootDrive = RetryBootDrive,
};

// The rows the flow created, each with its number and its volume's size as every line
// outside the full screen gives them.
void TakeMadePartitions(FormatOutcome* outcome) {
  outcome->madeCount = 0;
  const uint16_t mode = outcome->type == kFormatAtHdd ? kEditorModeAt : kEditorModeNsr;
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& record = partitions[row];
    if (record.number == -1 || record.isNew != 1) continue;
    MadePartition& made = outcome->made[outcome->madeCount++];
    made.row = row;
    made.number = PartitionNumber(mode, row);
    made.megabytes = BlocksToMegabytes(PartitionVolumeBlocks(mode, record));
    std::memcpy(made.label, record.label, sizeof made.label);
    made.label[sizeof made.label - 1] = '\0';
  }
}

// A text table's lines ending at two empty strings, joined by blanks, each line without its
// padding, the lines that ask for a key left out.
void JoinLines(const char* const* lines, char* text, size_t size) {
  size_t used = 0;
  text[0] = '\0';
  for (const char* const* line = lines; (*line)[0] != '\0' || (*(line + 1))[0] != '\0'; ++line) {
    const char* start = *line;
    while (*start == ' ') ++start;
    size_t length = std::strlen(start);
    while (length > 0 && start[length - 1] == ' ') --length;
    if (length == 0 || strncasecmp(start, "Push any", 8) == 0) continue;
    // Lines that a box sets one under the other read as sentences in one line.
    const char* joint = used == 0 ? "" : std::strchr(".!?:", text[used - 1]) != nullptr ? " " : ". ";
    int written = std::snprintf(text + used, size - used, "%s%.*s", joint, static_cast<int>(length), start);
    if (written < 0 || static_cast<size_t>(written) >= size - used) return;
    used += static_cast<size_t>(written);
  }
}

}  // namespace

void WatchFormatUi(const FormatUi* watched) {
  inner = watched;
  SetFormatUi(&kWatch);
}

void BeginFormatOutcome(uint16_t drive, uint16_t type) {
  // The flow's reads before its first write are served in runs (block_io.h).
  BeginReadMemo(drive);
  running = FormatOutcome{};
  running.drive = drive;
  running.type = type;
  running.message = kNoOutcomeMessage;
  ResetTransferWatch();
  writesBefore = MediumWritesSent();
  runningDrive = drive;
}

const FormatOutcome& EndFormatOutcome(uint16_t result) {
  EndReadMemo();
  running.result = result;
  running.wroteMedium = MediumWritesSent() != writesBefore;
  TransferWatch watch = CurrentTransferWatch();
  if (FormatOutcomeFailed(running) && watch.mediumChanged) {
    // The driver refuses every block request after the change until the medium is asked
    // for again, so the medium now in the drive got nothing; the one taken out got what was
    // written before.
    running.mediumChanged = true;
    running.wroteMedium = watch.wroteBlocks;
  }
  runningDrive = 0;
  if (result == kFlowDone && (running.type == kFormatAtHdd || running.type == kFormatNsr)) {
    TakeMadePartitions(&running);
  }
  // A flow left at its first question made nothing and changed nothing: what the drive
  // made before stands.
  if (result != kFlowLeftAtFirstQuestion && running.drive < kDrives) {
    kept[running.drive] = running;
    keptAny[running.drive] = true;
  }
  return running;
}

const FormatOutcome& RunningFormatOutcome() { return running; }

uint16_t FormatRunningDrive() { return runningDrive; }

bool RunningFormatWrote() { return runningDrive != 0 && MediumWritesSent() != writesBefore; }

bool FormatOutcomeFailed(const FormatOutcome& outcome) {
  return outcome.result != kFlowDone && outcome.result != kFlowLeftAtFirstQuestion;
}

const FormatOutcome* KeptFormatOutcome(uint16_t drive) {
  return drive < kDrives && keptAny[drive] ? &kept[drive] : nullptr;
}

bool AnyFormatFailedWriting() {
  for (uint16_t drive = 1; drive < kDrives; ++drive) {
    if (keptAny[drive] && FormatOutcomeFailed(kept[drive]) && kept[drive].wroteMedium) return true;
  }
  return false;
}

void ClearFormatOutcomes() {
  for (bool& any : keptAny) any = false;
  running = FormatOutcome{};
}

void MessageLine(uint16_t number, char* text, size_t size) {
  uint16_t known = number < kMessageCount ? number : static_cast<uint16_t>(kMessageUnknownError);
  JoinLines(kMessages[known], text, size);
}

void NoticeLine(uint16_t number, char* text, size_t size) {
  JoinLines(kNotices[number < kNoticeCount ? number : 0], text, size);
}
