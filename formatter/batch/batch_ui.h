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

// One line on stderr for the unit: "D: " and the text, after the bar is cleared away.
void BatchLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
