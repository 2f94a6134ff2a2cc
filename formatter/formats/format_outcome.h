// What each format made, or why it failed, kept per drive for the lines a front end prints
// (outcome_lines.h of the batch): the result of a batch run on stdout, and the closing lines
// of the full-screen program on stderr. A watch over the record of questions and notices
// (format_ui.h) notes what the flows tell it (their last message, the Super Floppy's free
// space); whether writing began is the request set's word (a write request sent), and the
// partitions made are read from the lists once the flow has ended.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formatter/core/format_ui.h"
#include "formatter/formats/partition_list.h"

constexpr uint16_t kNoOutcomeMessage = 0xFFFF;

struct MadePartition {
  uint16_t row;
  int16_t number;      // as sfdisk numbers it (AT), or its row (NSR): PartitionNumber
  uint32_t megabytes;  // of its FAT volume: PartitionVolumeBlocks
  char label[12];
};

struct FormatOutcome {
  uint16_t drive;  // 1 = A:
  uint16_t type;   // the format-type code of the flow
  uint16_t result;  // the flow's result: 0 done, 1 left at the first question, else the failure
  // A block write was sent while the flow ran, or the unit's low-level format began; for a
  // flow that met a medium change, whether a block write went through before it (to the
  // medium taken out).
  bool wroteMedium;
  bool mediumChanged;  // the flow failed on a medium changed under it (invalid disk change)
  uint16_t message;  // the last message the flow reported; kNoOutcomeMessage for none
  uint16_t freeMegabytes;  // the Super Floppy volume's
  MadePartition made[kPartitionRows];
  uint16_t madeCount;
};

// From now on the flows use a record that forwards every call to `inner` and notes what
// concerns the outcome.
void WatchFormatUi(const FormatUi* inner);

// Around one flow: Begin before it runs, End with its result (the outcome is then kept as
// the drive's last). The outcome of the flow that is running, for a front end's lines.
void BeginFormatOutcome(uint16_t drive, uint16_t type);
const FormatOutcome& EndFormatOutcome(uint16_t result);
const FormatOutcome& RunningFormatOutcome();

// For a signal that ends the program in the middle of a flow: the drive of the flow that is
// running (0 when none is), and whether it has sent a write yet. Plain reads, which a signal
// handler may make.
uint16_t FormatRunningDrive();
bool RunningFormatWrote();

// A flow that ended with a failure (it reported it), not done and not left.
bool FormatOutcomeFailed(const FormatOutcome& outcome);

// The last outcome kept for `drive` (1 = A:), or null when none is.
const FormatOutcome* KeptFormatOutcome(uint16_t drive);
// Whether any drive's last outcome is a failure after the flow began to write (a refusal
// before it leaves the medium as it was).
bool AnyFormatFailedWriting();
// Forgets every kept outcome (a test's fresh start).
void ClearFormatOutcomes();

// Message `number` (message_texts.h) as one line: its lines joined by blanks, without the
// "Push any key" that only a box needs.
void MessageLine(uint16_t number, char* text, size_t size);
// The same for a notice.
void NoticeLine(uint16_t number, char* text, size_t size);
