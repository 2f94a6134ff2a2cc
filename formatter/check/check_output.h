// The check's two faces on stdout, text for people and JSON for scripts (README, "A check of
// every block"), and its lines on stderr: a moving bar on a terminal, one line per
// unreadable range as it is found, the drive's sense for the first few.
#pragma once
#include <cstdio>
#include <string>

#include "formatter/check/medium_scan.h"
#include "formatter/report/medium_report.h"

// One unit's check: the layout it was placed in, and the scan.
struct UnitCheck {
  MediumReport report;
  CheckScan scan;
  bool scanned;                   // the medium could be read at all
  char problem[kReportTextSize];  // why not, or why it stopped
};

// Ranges whose sense bytes are named on stderr; later ones get their range alone.
constexpr uint32_t kCheckSenseNamed = 4;

// "medium error 03/11/00 (70 00 03 00 ...)", or "" when the unit told no sense.
std::string CheckSenseText(const LastError& why);

// The words of how a check ended: "every block checked", "the unit became not ready", ...
const char* CheckEndText(CheckEnd end);

// The rate in bytes a second, or 0 when no time was measured.
uint64_t CheckBytesPerSecond(const CheckScan& scan);

// The unreadable ranges kept, as extents for the layout picture's marks; returns their count
// (`marks` has room for kCheckRangePlaces).
size_t CheckMarks(const CheckScan& scan, ReportExtent* marks);

void PrintCheckText(const UnitCheck& check, FILE* out);
void PrintCheckJson(const UnitCheck* checks, size_t count, FILE* out);

// Stderr: the bar (only when `bar`), cleared before any line is written.
void ShowCheckBar(const CheckScan& scan, char letter);
void ClearCheckBar();
void CheckLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
