// What the format flows ask and show, as one record of functions: the engine (formats and
// device) never draws, it asks here for the Execute answer, the volume label and a partition
// editor session, and tells here its messages, notices and progress. The screens fill the
// record with their windows; a batch run or a test fills it with answers of its own. Until
// one is set, the headless record answers every question as Abort would, so that nothing is
// ever written without an answer.
#pragma once
#include <cstdint>

#include "formatter/core/format_clock.h"

// The Execute/Abort questions: the last question before a whole medium is erased.
enum : uint16_t {
  kQuestionFormat = 0,          // "About to format disk in drive D:" / "All existing data on disk will be lost."
  kQuestionLowLevelFormat = 1,  // "About to low level format disk in drive D:" and its duration
};

// progressOpen's argument for the window over the whole medium; a partition's window is its
// row 0..9.
constexpr uint16_t kProgressWholeMedium = 0xFFFF;

struct FormatUi {
  // Handed to every call as its first argument: the front end's own state for the run (its
  // answers, its progress), so that none of it need live in a global.
  void* context;
  // Execute (true) or Abort (false; Esc counts as Abort) for `question` on `drive` (1 = A:).
  bool (*confirm)(void* context, uint16_t question, uint16_t drive);
  // The volume label: `label` (12 bytes) comes in as 11 blanks and a NUL and goes out as 11
  // characters (capitals, digits, "_", blank-padded) and a NUL.
  void (*askLabel)(void* context, char* label);
  // A partition editor session over the lists of formatter/formats/partition_list.h in `mode`
  // (4 AT hard-disk type, 2 NSR); with `cannotAdd` set they may only be looked at. 0 = write
  // the lists as they now stand, 1 = leave with nothing written.
  uint16_t (*editPartitions)(void* context, uint16_t mode, uint16_t cannotAdd);
  // A failure the flow reports (formatter/core/message_texts.h), and a completed action's
  // notice; the flow goes on when they return.
  void (*message)(void* context, uint16_t number);
  void (*notice)(void* context, uint16_t number);
  // The Super Floppy result: the new volume's free megabytes.
  void (*superFloppyDone)(void* context, uint16_t freeMegabytes);
  // Writing a medium: open over the whole medium (kProgressWholeMedium) or for one
  // partition's volume (its row; it comes over the whole medium's, which stays open), one
  // step per piece written, and close once at the end of the writing.
  void (*progressOpen)(void* context, uint16_t partition);
  void (*progressStep)(void* context);
  void (*progressClose)(void* context);
  // The unit's low-level format: started at `start`; `elapsed` at every poll until it ends.
  void (*lowLevelStart)(void* context, ClockTime start);
  void (*lowLevelRunning)(void* context, ClockTime elapsed);
  void (*lowLevelEnd)(void* context);
  // The boot drive `drive` was not ready while its boot code was read: true to read again,
  // false to go on without copying it.
  bool (*retryBootDrive)(void* context, uint16_t drive);
};

// The record the flows use from now on; null puts back the headless one.
void SetFormatUi(const FormatUi* ui);
const FormatUi& FormatUiInUse();

// Asks nothing and shows nothing: every question is answered as Abort (and a partition
// editor session as leaving it), a label stays blank, the boot drive is not retried.
const FormatUi* HeadlessFormatUi();

// One step of the progress in use: the builders call it as they write.
inline void StepProgress() { FormatUiInUse().progressStep(FormatUiInUse().context); }
