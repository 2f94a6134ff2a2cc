// `formatter --report [--json] UNIT...`: the report of each unit's medium on standard output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ReportUnit {
  uint16_t drive;       // the unit's first DOS drive (1 = A:)
  const char* path;     // what serves it, as given
  const char* refusal;  // why the unit could not be opened (then it is not served); null
                        // for a unit that is served
};

// Exit statuses of a report.
enum : int {
  kReportExitDone = 0,        // every medium was read
  kReportExitUnreadable = 1,  // a medium or a volume could not be read (the rest is reported)
  kReportExitUnopened = 2,    // a unit could not be opened (the others are reported)
};

// Reports the media of `units` (at most 26) as text, or as one JSON document, on `out`; a
// unit that was refused is reported as unreadable, with its refusal as the problem. The
// result is the worst status of them all.
int RunReport(const ReportUnit* units, size_t count, bool json, FILE* out);
