// A FormatUi that answers the engine's questions from a test's plan and records what it was
// told, so that an engine test runs a format with no screen at all: every question is
// answered yes, the labels are handed out in turn, the editor creates the planned partitions
// through the list operations the partition editor uses, and the notices and progress calls
// are kept for the test to look at. A test sets recordingSession afresh before each run.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formatter/core/format_ui.h"
#include "formatter/formats/partition_capacity.h"
#include "formatter/formats/partition_list.h"

namespace recording_ui {
// A partition the test's editor session creates: its row, its size in megabytes (0 for what
// 'A' offers) and its label.
struct PlannedPartition {
  uint16_t row;
  uint32_t megabytes;
  const char* label;
};

// What the test's record answers, and what it was told.
struct RecordingSession {
  std::vector<const char*> labels;  // handed out in turn by askLabel
  std::vector<PlannedPartition> partitions;
  std::vector<uint16_t> questions;
  std::vector<uint16_t> questionDrives;
  std::vector<uint16_t> editorModes;
  std::vector<uint16_t> messages;
  std::vector<uint16_t> notices;
  std::vector<uint16_t> progressOpened;
  int progressSteps = 0;
  int progressClosed = 0;
  int freeMegabytes = -1;
  size_t nextLabel = 0;
};
inline RecordingSession recordingSession;

inline bool Confirm(void*, uint16_t question, uint16_t drive) {
  recordingSession.questions.push_back(question);
  recordingSession.questionDrives.push_back(drive);
  return true;
}

inline void AskLabel(void*, char* label) {
  if (recordingSession.nextLabel >= recordingSession.labels.size()) {
    ADD_FAILURE() << "a label was asked for that the test did not give";
    return;
  }
  const char* given = recordingSession.labels[recordingSession.nextLabel++];
  std::memset(label, ' ', 11);
  std::memcpy(label, given, std::strlen(given));
  label[11] = '\0';
}

// Creates the planned rows through the list operations the editor uses: the figure's region
// taken from the free space, then the row stored as a new partition.
inline uint16_t EditPartitions(void*, uint16_t mode, uint16_t cannotAdd) {
  recordingSession.editorModes.push_back(mode);
  if (cannotAdd != 0) return 1;
  for (const PlannedPartition& planned : recordingSession.partitions) {
    EXPECT_TRUE(RowMayBeCreated(mode, planned.row)) << planned.row;
    uint32_t largest = 0;
    LargestFreeExtent(&largest);
    uint32_t figure = planned.megabytes != 0 ? planned.megabytes : OfferedFigure(mode, largest);
    uint32_t size = 0, start = 0;
    if (TakeRegionForFigure(mode, figure, &size, &start) != 0) {
      ADD_FAILURE() << "row " << planned.row << ": " << figure << " MB were refused";
      return 1;
    }
    char label[12] = "           ";
    std::memcpy(label, planned.label, std::strlen(planned.label));
    EXPECT_EQ(StoreNewPartition(planned.row, size, start, label), 0);
  }
  return 0;
}

inline void Message(void*, uint16_t number) { recordingSession.messages.push_back(number); }
inline void Notice(void*, uint16_t number) { recordingSession.notices.push_back(number); }
inline void SuperFloppyDone(void*, uint16_t freeMegabytes) { recordingSession.freeMegabytes = freeMegabytes; }
inline void ProgressOpen(void*, uint16_t partition) { recordingSession.progressOpened.push_back(partition); }
inline void ProgressStep(void*) { ++recordingSession.progressSteps; }
inline void ProgressClose(void*) { ++recordingSession.progressClosed; }
inline void NoTime(void*, ClockTime) {}
inline void Nothing(void*) {}
inline bool NoRetry(void*, uint16_t) { return false; }

inline constexpr FormatUi kRecordingUi{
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
    .lowLevelStart = NoTime,
    .lowLevelRunning = NoTime,
    .lowLevelEnd = Nothing,
    .retryBootDrive = NoRetry,
};
}  // namespace recording_ui

using recording_ui::PlannedPartition;
using recording_ui::RecordingSession;
using recording_ui::recordingSession;
using recording_ui::kRecordingUi;
