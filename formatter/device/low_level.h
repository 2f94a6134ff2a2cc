// The low-level format: the unit rewrites its whole medium with its own format command
// while the formatter shows the start time and the time elapsed (through the format flows'
// record, formatter/core/format_ui.h) and polls the driver until the unit reports the end.
// The user cannot interrupt it.
#pragma once
#include <cstdint>

// Asks Execute or Abort, then runs the format. 1 when the user chose Abort or pressed
// Esc (nothing done), 0 when the format finished (notice 3 shown), else the status of the
// failure, reported with message 11.
uint16_t LowLevelFormat(uint16_t drive);

// Shows the start time, starts the format and polls it to its end, showing the time elapsed
// (format_ui.h). 0 finished; the status of the start request when that failed; 0xFFFF when
// a poll failed or the unit reported a failed format.
uint16_t RunFormatUnit(uint16_t drive);
