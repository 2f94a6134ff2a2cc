// The record of questions and notices of a batch run: it answers the format flows from the
// batch's arguments and tells what they do in lines on stderr, one per step, each naming the
// drive; on a terminal a bar moves while a medium is written. It draws nothing.
#pragma once
#include <cstdint>

#include "formatter/batch/batch_options.h"
#include "formatter/core/format_ui.h"

// What the record answers from and what its lines stand at: the run's own, handed to every
// call as the record's context.
struct BatchAnswers {
  uint16_t drive = 0;
  const BatchOptions* options = nullptr;
  bool execute = false;
  bool barShown = false;  // stderr shows the moving bar and the low-level running time
  bool barOnScreen = false;  // a bar or running time stands on the last line of stderr
  uint32_t steps = 0;
  char what[48] = "";  // what the bar is for: "the medium", "partition 0"
};

// The unit the next flow works on, the arguments it is answered from (kept by pointer), and
// the Execute answer the run has decided (the arguments' --yes, or a medium that holds
// nothing).
void SetBatchUnit(BatchAnswers* answers, uint16_t drive, const BatchOptions* options, bool execute);

// The record over `answers`, which must outlive its use.
FormatUi BatchFormatUi(BatchAnswers* answers);
