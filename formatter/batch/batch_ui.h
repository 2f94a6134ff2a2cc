// The record of questions and notices of a batch run: it answers the format flows from the
// batch's arguments and tells what they do in lines on stderr, one per step, each naming the
// drive; on a terminal a bar moves while a medium is written. It draws nothing.
#pragma once
#include <cstdint>

#include "formatter/batch/batch_options.h"
#include "formatter/core/format_ui.h"

// The unit the next flow works on, the arguments it is answered from (kept by pointer), and
// the Execute answer the run has decided (the arguments' --yes, or a medium that holds
// nothing).
void SetBatchUnit(uint16_t drive, const BatchOptions* options, bool execute);

// Whether stderr shows the moving bar and the low-level format's running time (a terminal).
void SetBatchProgressBar(bool shown);

const FormatUi* BatchFormatUi();

// After a flow: the lines it left waiting (the end of writing) are out, the bar is gone.
void EndBatchLines();

// For a signal that ends the program: the bar's line is cleared, so that the lines after it
// (the files served) start on a line of their own. Only calls a signal handler may make.
void ClearBatchBarOnSignal();

// One line on stderr for the unit: "D: " and the text, after the bar is cleared away.
void BatchLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
