// Running the report over the units given.
#include "formatter/report/run_report.h"

#include <cstring>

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

// A unit that could not be opened, as a medium that could not be read: the refusal, less
// the path that the report names anyway, is its problem.
void DescribeRefusedUnit(const ReportUnit& unit, MediumReport* report) {
  std::memset(report, 0, sizeof *report);
  report->letter = static_cast<char>('A' - 1 + unit.drive);
  report->path = unit.path;
  report->format = kReportUnreadable;
  const char* why = unit.refusal;
  size_t pathLength = std::strlen(unit.path);
  if (std::strncmp(why, unit.path, pathLength) == 0 && std::strncmp(why + pathLength, ": ", 2) == 0) why += pathLength + 2;
  std::snprintf(report->problem, sizeof report->problem, "%s", why);
}
}  // namespace

int RunReport(const ReportUnit* units, size_t count, bool json, FILE* out) {
  if (count > kUnitPlaces) count = kUnitPlaces;
  int status = kReportExitDone;
  for (size_t i = 0; i < count; ++i) {
    if (units[i].refusal != nullptr) {
      DescribeRefusedUnit(units[i], &reports[i]);
      status = kReportExitUnopened;
    } else {
      ReadMediumReport(units[i].drive, units[i].path, &reports[i]);
      if (Unread(reports[i]) && status == kReportExitDone) status = kReportExitUnreadable;
    }
    if (!json) {
      if (i > 0) std::fputc('\n', out);
      PrintReportText(reports[i], out);
    }
  }
  if (json) PrintReportJson(reports, count, out);
  return status;
}
