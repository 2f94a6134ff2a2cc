// A batch format: every unit given is formatted by the very flow the menu runs for the type
// (SuperFloppyFormat, NsrFormat, AtHddFormat, LowLevelFormat), answered from the arguments
// through the batch's record of questions. Nothing is drawn: the steps are lines on stderr,
// the result lines on stdout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formatter/batch/batch_options.h"

// The exit statuses of a batch run.
enum : int {
  kBatchDone = 0,
  kBatchRefused = 1,       // refused before anything was written (also: the PC refused to start)
  kBatchFailedWriting = 4,  // failed after writing began: the medium may be partly written
};

// Formats the units on `drives` (1 = A:, the first drive of each unit, in the order given)
// one after the other; a unit that is refused or fails does not stop the others. Returns the
// worst status of them all.
int RunBatch(const BatchOptions& options, const uint16_t* drives, size_t count);
