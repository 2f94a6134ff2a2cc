// The batch run's answers to the format flows and its lines on stderr.
#include "formatter/batch/batch_ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "formatter/core/format_clock.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/formats/format_outcome.h"
#include "formatter/formats/partition_capacity.h"
#include "formatter/formats/partition_list.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr int kBarCells = 20;
constexpr int kStepsPerCell = 4;

BatchAnswers& Answers(void* context) { return *static_cast<BatchAnswers*>(context); }

// The answers of the run under way, whose bar a signal clears; null outside a run.
BatchAnswers* volatile signalled = nullptr;

// The editor mode of the partitioned format being run.
uint16_t RunMode(const BatchAnswers& state) {
  return state.options->format == kFormatAtHdd ? kEditorModeAt : kEditorModeNsr;
}

char Letter(const BatchAnswers& state) { return DriveLetter(state.drive); }

void ClearBar(BatchAnswers& state) {
  if (!state.barOnScreen) return;
  std::fprintf(stderr, "\r%79s\r", "");
  state.barOnScreen = false;
}

// The bar runs along as the flow writes and starts again from its left end, as the screen's
// does: the flows do not say beforehand how many pieces they will write.
void DrawBar(BatchAnswers& state) {
  char bar[kBarCells + 1];
  int filled = static_cast<int>(state.steps / kStepsPerCell % kBarCells) + 1;
  std::memset(bar, ' ', kBarCells);
  std::memset(bar, '*', static_cast<size_t>(filled));
  bar[kBarCells] = '\0';
  std::fprintf(stderr, "\r%c: writing %s [%s]", Letter(state), state.what, bar);
  std::fflush(stderr);
  state.barOnScreen = true;
}

void BatchLine(BatchAnswers& state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The line for the end of writing, once the failure that may have ended it is out.
void EndPendingWriting(BatchAnswers& state) {
  if (!state.endPending) return;
  state.endPending = false;
  BatchLine(state, "writing ended");
}

// One line on stderr for the unit: "D: " and the text, after the bar is cleared away.
void BatchLine(BatchAnswers& state, const char* format, ...) {
  EndPendingWriting(state);
  ClearBar(state);
  std::fprintf(stderr, "%c: ", Letter(state));
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

// The Execute answer was decided by the run before the flow started: a medium that holds
// something is written only with --yes.
bool Confirm(void* context, uint16_t question, uint16_t) {
  BatchAnswers& state = Answers(context);
  if (state.execute) {
    BatchLine(state, "%s", question == kQuestionLowLevelFormat ? "low-level format: Execute" : "format: Execute");
  }
  return state.execute;
}

void AskLabel(void* context, char* label) { std::memcpy(label, Answers(context).options->label, kBatchLabelSize); }

// The first row the editor lets a new partition go in: NSR any empty row, AT the one after
// the last in use.
bool FreeRow(uint16_t mode, uint16_t* row) {
  for (uint16_t r = 0; r < kPartitionRows; ++r) {
    if (partitions[r].number == -1 && RowMayBeCreated(mode, r)) {
      *row = r;
      return true;
    }
  }
  return false;
}

// What Enter on an empty row, the figure (or 'A') in the capacity window and a label do: the
// region taken from the free space by the capacity window's rules, the row filled and stored.
bool CreatePartition(BatchAnswers& state, uint16_t mode, const BatchPartition& wanted) {
  const FormatUi& ui = FormatUiInUse();
  uint16_t row = 0;
  if (!FreeRow(mode, &row)) {
    ui.message(ui.context, kMessageNoPartitionRoom);
    return false;
  }
  uint32_t figure = wanted.megabytes;
  if (wanted.largest) {
    uint32_t largest = 0;
    LargestFreeExtent(&largest);
    figure = OfferedFigure(mode, largest);
    if (figure == 0) {
      ui.message(ui.context, kMessageNoSpace);
      return false;
    }
  }
  uint16_t status = CreatePartitionForFigure(mode, row, figure, wanted.label);
  if (status != kStatusOk) {
    ui.message(ui.context, status == kStatusPartitionTooLarge ? kMessagePartitionTooLarge : kMessageNoSpace);
    return false;
  }
  int length = static_cast<int>(strnlen(wanted.label, kBatchLabelSize - 1));
  while (length > 0 && wanted.label[length - 1] == ' ') --length;
  // The partition's number and its volume's size as the result line and the report give
  // them, not the row and the figure asked for.
  BatchLine(state, "partition %d: %u MB%s%.*s", PartitionNumber(mode, row),
            static_cast<unsigned>(BlocksToMegabytes(PartitionVolumeBlocks(mode, partitions[row]))),
            length > 0 ? ", label " : "", length, wanted.label);
  return true;
}

const BatchPartition kLargest{0, true, "           "};

// A layout that a cut format left with its last partitions but no volumes in them (the
// formats make the volumes in row order, after the tables or the sequence): when those are
// the partitions this command asks for last, with the same figures, they are marked to be
// formatted under the labels asked, and the flow makes their volumes; the partitions before
// them, their tables and volumes, are kept as they are. False when the command asks for
// something else.
bool FinishUnfinished(BatchAnswers& state, uint16_t mode, uint16_t unfinished) {
  const std::vector<BatchPartition>& asked = state.options->partitions;
  const size_t askedCount = asked.empty() ? 1 : asked.size();
  uint16_t rows[kPartitionRows];
  size_t missing = 0;
  for (uint16_t row = unfinished; row < kPartitionRows; ++row) {
    if (partitions[row].number == -1) continue;
    if (std::strcmp(partitions[row].osName, "DOS") == 0) return false;  // a volume after a missing one
    rows[missing++] = row;
  }
  if (missing > askedCount) return false;
  for (size_t i = 0; i < missing; ++i) {
    const BatchPartition& wanted = asked.empty() ? kLargest : asked[askedCount - missing + i];
    // The figure asked must give the partition's region, as the capacity window gives it.
    uint32_t region = 0;
    if (!wanted.largest && (!FigureMakesFatVolume(mode, wanted.megabytes, &region) || region != partitions[rows[i]].size)) {
      return false;
    }
  }
  for (size_t i = 0; i < missing; ++i) {
    const BatchPartition& wanted = asked.empty() ? kLargest : asked[askedCount - missing + i];
    PartitionInfo record;
    GetPartition(rows[i], &record);
    std::memcpy(record.label, wanted.label, sizeof record.label);
    std::memset(record.osName, 0, sizeof record.osName);
    std::memcpy(record.osName, "DOS", 3);
    record.isNew = 1;
    PutPartition(rows[i], &record);
    BatchLine(state, "partition %u has no volume: an interrupted format; its volume is made now",
              static_cast<unsigned>(rows[i]));
  }
  return true;
}

// Without any --partition the batch makes one of the largest figure, as 'A' offers it.
uint16_t EditPartitions(void* context, uint16_t mode, uint16_t cannotAdd) {
  BatchAnswers& state = Answers(context);
  if (cannotAdd != 0) return 1;  // the table can only be looked at; its message is out
  // A layout that a cut format left unfinished is finished by the same command; it is never
  // appended to, which would only stack new partitions behind the unfinished ones.
  uint16_t unfinished = RowWithoutVolume();
  if (unfinished != kPartitionRows) {
    if (FinishUnfinished(state, mode, unfinished)) return 0;
    BatchLine(state, "partition %u has no volume: an interrupted format; --new lays the medium out anew",
              static_cast<unsigned>(unfinished));
    return 1;
  }
  const std::vector<BatchPartition>& wanted = state.options->partitions;
  if (wanted.empty()) return CreatePartition(state, mode, kLargest) ? 0 : 1;
  for (const BatchPartition& partition : wanted) {
    if (!CreatePartition(state, mode, partition)) return 1;
  }
  return 0;
}

// A message right after the progress closed is the failure that ended the writing: it goes
// first.
void Message(void* context, uint16_t number) {
  BatchAnswers& state = Answers(context);
  char text[256];
  MessageLine(number, text, sizeof text);
  bool ending = state.endPending;
  state.endPending = false;
  BatchLine(state, "%s", text);
  state.endPending = ending;
  EndPendingWriting(state);
}

void Notice(void* context, uint16_t number) {
  BatchAnswers& state = Answers(context);
  char text[256];
  NoticeLine(number, text, sizeof text);
  BatchLine(state, "%s", text);
}

void SuperFloppyDone(void*, uint16_t) {}

void ProgressOpen(void* context, uint16_t partition) {
  BatchAnswers& state = Answers(context);
  if (partition == kProgressWholeMedium) {
    std::snprintf(state.what, sizeof state.what, "the medium");
  } else {
    std::snprintf(state.what, sizeof state.what, "partition %d", PartitionNumber(RunMode(state), partition));
  }
  state.steps = 0;
  BatchLine(state, "writing %s", state.what);
}

void ProgressStep(void* context) {
  BatchAnswers& state = Answers(context);
  if (!state.barShown) return;
  if (state.steps++ % kStepsPerCell == 0) DrawBar(state);
}

void ProgressClose(void* context) {
  BatchAnswers& state = Answers(context);
  ClearBar(state);
  state.endPending = true;
}

void LowLevelStart(void* context, ClockTime start) {
  BatchAnswers& state = Answers(context);
  char text[9];
  FormatClockTime(start, text);
  BatchLine(state, "low-level format started at %s", text);
}

void LowLevelRunning(void* context, ClockTime elapsed) {
  BatchAnswers& state = Answers(context);
  if (!state.barShown) return;
  char text[9];
  FormatClockTime(elapsed, text);
  std::fprintf(stderr, "\r%c: low-level format running, %s", Letter(state), text);
  std::fflush(stderr);
  state.barOnScreen = true;
}

void LowLevelEnd(void* context) {
  BatchAnswers& state = Answers(context);
  ClearBar(state);
  BatchLine(state, "low-level format ended");
}

// No one is there to put the boot drive right: the flow goes on without its boot code.
bool RetryBootDrive(void* context, uint16_t drive) {
  BatchAnswers& state = Answers(context);
  BatchLine(state, "the boot drive %c: was not ready; its boot code is not copied", DriveLetter(drive));
  return false;
}

}  // namespace

void SetBatchUnit(BatchAnswers* answers, uint16_t drive, const BatchOptions* options, bool execute) {
  answers->drive = drive;
  answers->options = options;
  answers->execute = execute;
}

void EndBatchLines(BatchAnswers* answers) {
  EndPendingWriting(*answers);
  ClearBar(*answers);
}

void ClearBatchBarOnSignal() {
  BatchAnswers* state = signalled;
  if (state == nullptr || !state->barOnScreen) return;
  // Only write(2): a signal handler may call nothing that buffers.
  static const char kClear[] = "\r\033[K";
  ssize_t written = write(STDERR_FILENO, kClear, sizeof kClear - 1);
  (void)written;
  state->barOnScreen = false;
}

void EndBatchRecord() { signalled = nullptr; }

FormatUi BatchFormatUi(BatchAnswers* answers) {
  signalled = answers;
  return FormatUi{
      .context = answers,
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
}
