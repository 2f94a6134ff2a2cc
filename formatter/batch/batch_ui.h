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
  // The flows close their progress before they report the failure that ended it; the line
  // that says writing ended waits, so that a failure is told where it happened, before it.
  bool endPending = false;
  uint32_t steps = 0;
  char what[48] = "";  // what the bar is for: "the medium", "partition 5"
};

// The unit the next flow works on, the arguments it is answered from (kept by pointer), and
// the Execute answer the run has decided (the arguments' --yes, or a medium that holds
// nothing).
void SetBatchUnit(BatchAnswers* answers, uint16_t drive, const BatchOptions* options, bool execute);

// The record over `answers`, which must outlive its use: until EndBatchRecord, which a run
// calls at its end, a signal's bar clearing looks at them too.
FormatUi BatchFormatUi(BatchAnswers* answers);
void EndBatchRecord();

// After a flow: the lines it left waiting (the end of writing) are out, the bar is gone.
void EndBatchLines(BatchAnswers* answers);

// For a signal that ends the program: the bar's line of the run under way is cleared, so
// that the lines after it (the files served) start on a line of their own. Only calls a
// signal handler may make.
void ClearBatchBarOnSignal();
