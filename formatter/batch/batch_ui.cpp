// The batch run's answers to the format flows and its lines on stderr.
#include "formatter/batch/batch_ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formatter/core/format_clock.h"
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

// One line on stderr for the unit: "D: " and the text, after the bar is cleared away.
__attribute__((format(printf, 2, 3))) void BatchLine(BatchAnswers& state, const char* format, ...) {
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
  BatchLine(state, "partition %u: %u MB%s%.*s", static_cast<unsigned>(row), static_cast<unsigned>(figure),
            length > 0 ? ", label " : "", length, wanted.label);
  return true;
}

// Without any --partition the batch makes one of the largest figure, as 'A' offers it.
uint16_t EditPartitions(void* context, uint16_t mode, uint16_t cannotAdd) {
  BatchAnswers& state = Answers(context);
  if (cannotAdd != 0) return 1;  // the table can only be looked at; its message is out
  static const BatchPartition kLargest{0, true, "           "};
  const std::vector<BatchPartition>& wanted = state.options->partitions;
  if (wanted.empty()) return CreatePartition(state, mode, kLargest) ? 0 : 1;
  for (const BatchPartition& partition : wanted) {
    if (!CreatePartition(state, mode, partition)) return 1;
  }
  return 0;
}

void Message(void* context, uint16_t number) {
  BatchAnswers& state = Answers(context);
  char text[256];
  MessageLine(number, text, sizeof text);
  BatchLine(state, "%s", text);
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
    std::snprintf(state.what, sizeof state.what, "partition %u", static_cast<unsigned>(partition));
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
  BatchLine(state, "writing ended");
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

FormatUi BatchFormatUi(BatchAnswers* answers) {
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
