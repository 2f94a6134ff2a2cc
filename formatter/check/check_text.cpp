// The check of a unit as text: the report's heading, the layout with the unreadable blocks
// marked, the figures, and each unreadable range with the places it lies in.
#include <cstdio>
#include <string>

#include "formatter/check/block_place.h"
#include "formatter/check/check_output.h"
#include "formatter/report/report_output.h"

namespace {
// Prints one unit's check for people: PrintCheckText writes the heading and the layout picture,
// then PrintFigures the totals and PrintRanges the unreadable blocks. CheckMarks, which the JSON
// output uses too, converts the kept ranges into extents for the picture. A unit that could not be
// scanned gets its heading and the reason only.
constexpr size_t kPictureWidth = 60;
constexpr size_t kPlacesPerRange = 16;

const char* FormatName(ReportFormat format) {
  switch (format) {
    case kReportNone: return "no format";
    case kReportSuperFloppy: return "Super Floppy";
    case kReportAtHdd: return "AT HDD Type";
    case kReportNsr: return "NSR";
    case kReportForeign: return "foreign layout";
    case kReportUnreadable: return "layout unreadable";
  }
  return "";
}

// A single block prints as one number, several as "100-103".
std::string Blocks(uint32_t first, uint32_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

void PrintFigures(const UnitCheck& check, FILE* out) {
  const CheckScan& scan = check.scan;
  uint32_t seconds = scan.elapsedHundredths / 100;
  std::fprintf(out, "  %u of %u blocks %s in %u.%02u s", static_cast<unsigned>(scan.checked),
               static_cast<unsigned>(scan.blockCount), scan.verified ? "verified by the unit" : "read",
               static_cast<unsigned>(seconds), static_cast<unsigned>(scan.elapsedHundredths % 100));
  uint64_t perSecond = CheckBytesPerSecond(scan);
  if (perSecond > 0) std::fprintf(out, ", %.1f MB/s", static_cast<double>(perSecond) / (1 << 20));
  if (scan.unreadable == 0) {
    // Only a scan that ran to its end may claim the whole medium; one that stopped early speaks of
    // the blocks it reached.
    std::fprintf(out, scan.end == kCheckDone ? ": every block readable\n" : ": no unreadable block so far\n");
  } else {
    std::fprintf(out, ": %u unreadable block%s in %u range%s\n", static_cast<unsigned>(scan.unreadable),
                 scan.unreadable == 1 ? "" : "s", static_cast<unsigned>(scan.rangeTotal), scan.rangeTotal == 1 ? "" : "s");
  }
  if (scan.end != kCheckDone) std::fprintf(out, "  stopped: %s\n", CheckEndText(scan.end));
}

void PrintRanges(const UnitCheck& check, FILE* out) {
  const CheckScan& scan = check.scan;
  if (scan.rangeCount == 0) return;
  std::fprintf(out, "  unreadable blocks:\n");
  // A range gets one line for each place it lies in, so one that runs from a FAT into the root
  // directory prints twice, with the block numbers split between them.
  for (uint32_t r = 0; r < scan.rangeCount; ++r) {
    CheckPlace places[kPlacesPerRange];
    bool more = false;
    size_t count = PlaceBlocks(check.report, scan.ranges[r].first, scan.ranges[r].last, places, kPlacesPerRange, &more);
    for (size_t p = 0; p < count; ++p) {
      char where[kReportTextSize];
      DescribePlace(check.report, places[p], where, sizeof where);
      std::fprintf(out, "    %-12s  %s\n", Blocks(places[p].first, places[p].last).c_str(), where);
    }
    if (more) {
      // The rest starts after the last place written: if the sixteenth place of range 100-500 ends
      // at 300, this prints 301-500. more is set only once the array is full, so count - 1 is a
      // valid index.
      std::fprintf(out, "    %-12s  and further places\n", Blocks(places[count - 1].last + 1, scan.ranges[r].last).c_str());
    }
  }
  // The scan goes on counting ranges after its list is full, and this line accounts for those it
  // did not keep.
  if (scan.rangeTotal > scan.rangeCount) {
    std::fprintf(out, "    and %u further ranges, not listed\n", static_cast<unsigned>(scan.rangeTotal - scan.rangeCount));
  }
}
}  // namespace

// The marks on the picture: every range kept.
size_t CheckMarks(const CheckScan& scan, ReportExtent* marks) {
  for (uint32_t r = 0; r < scan.rangeCount; ++r) {
    // A range includes its last block but an extent takes a length, hence the + 1: 100 to 103
    // becomes 4 blocks from 100.
    marks[r] = ReportExtent{scan.ranges[r].first, scan.ranges[r].last - scan.ranges[r].first + 1};
  }
  return scan.rangeCount;
}

void PrintCheckText(const UnitCheck& check, FILE* out) {
  const MediumReport& report = check.report;
  std::fprintf(out, "%c: %s\n", report.letter, report.path);
  if (!check.scanned) {
    std::fprintf(out, "  not checked: %s\n", check.problem);
    // Everything below relies on a finished or partial scan.
    return;
  }
  std::fprintf(out, "  %u blocks of %u bytes, %u MB: %s\n", static_cast<unsigned>(report.blockCount),
               static_cast<unsigned>(report.blockLength),
               static_cast<unsigned>(ReportMegabytes(report.blockCount, report.blockLength)), FormatName(report.format));
  if (report.defects.drive) std::fprintf(out, "  %s\n", ReportDefectText(report.defects).c_str());
  // Static to spare the stack; its size matches the most ranges a scan keeps, which CheckMarks
  // relies on as it checks no bound.
  static ReportExtent marks[kCheckRangePlaces];
  size_t markCount = CheckMarks(check.scan, marks);
  std::fprintf(out, "  %s\n", LayoutPicture(report, kPictureWidth, marks, markCount).c_str());
  PrintFigures(check, out);
  PrintRanges(check, out);
}
