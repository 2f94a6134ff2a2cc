// The lines of the format outcomes (formatter/formats/format_outcome.h) that the front ends
// print: the result of a batch run on stdout, and the closing lines of every run on stderr.
#pragma once
#include <cstdio>

#include "formatter/formats/format_outcome.h"

// The lines of one outcome ("D: Super Floppy, 640 MB free", a line per partition made, or
// "D: AT hard-disk type format failed: Error at WRITE disk. The medium may be partly
// written."); nothing for a flow left at its first question.
void PrintFormatOutcome(const FormatOutcome& outcome, FILE* out);
// Each drive's last outcome in drive order.
void PrintFormatOutcomes(FILE* out);
