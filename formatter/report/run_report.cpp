// Running the report over the units given.
#include "formatter/report/run_report.h"

#include "formatter/report/medium_report.h"
#include "formatter/report/report_output.h"

namespace {
constexpr size_t kUnitPlaces = 26;
MediumReport reports[kUnitPlaces];

// A medium, or one of its volumes, that could not be read.
bool Unread(const MediumReport& report) {
  if (report.format == kReportUnreadable) return true;
  for (uint16_t v = 0; v < report.volumeCount; ++v) {
    if (report.volumes[v].readFailed) return true;
  }
  return false;
}
}  // namespace

int RunReport(const ReportUnit* units, size_t count, bool json, FILE* out) {
  if (count > kUnitPlaces) count = kUnitPlaces;
  int status = kReportExitDone;
  for (size_t i = 0; i < count; ++i) {
    ReadMediumReport(units[i].drive, units[i].path, &reports[i]);
    if (Unread(reports[i])) status = kReportExitUnreadable;
    if (!json) {
      if (i > 0) std::fputc('\n', out);
      PrintReportText(reports[i], out);
    }
  }
  if (json) PrintReportJson(reports, count, out);
  return status;
}
