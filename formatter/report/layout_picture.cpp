// The one-line picture of a medium's layout.
#include <cstdint>
#include <string>

#include "formatter/report/report_output.h"

namespace {
constexpr int kStructure = -1;
constexpr int kFree = -2;

// Who owns `block`: a volume's index, free space, or the format's structure.
int OwnerOf(const MediumReport& report, uint64_t block) {
  for (uint16_t v = 0; v < report.volumeCount; ++v) {
    const ReportExtent& region = report.regions[v];
    if (block >= region.start && block < uint64_t{region.start} + region.blocks) return v;
  }
  for (uint16_t k = 0; k < report.freeCount; ++k) {
    const ReportExtent& free = report.freeSpace[k];
    if (block >= free.start && block < uint64_t{free.start} + free.blocks) return kFree;
  }
  // An AT medium's space past its tables is free, also past the last whole cylinder; so is
  // all of a blank medium.
  return report.format == kReportAtHdd || report.format == kReportNone ? kFree : kStructure;
}

std::string RunName(const MediumReport& report, int owner) {
  if (owner == kFree) return "free";
  if (owner == kStructure) return "";
  const ReportVolume& volume = report.volumes[owner];
  return volume.partition < 0 ? "V" : "P" + std::to_string(volume.partition);
}

char RunFill(int owner) { return owner == kFree ? '.' : owner == kStructure ? '#' : '='; }
}  // namespace

std::string LayoutPicture(const MediumReport& report, size_t width) {
  if (report.blockCount == 0 || width == 0) return "[]";
  // One owner per column, taken at the middle block of the column's share of the medium.
  int owners[256];
  if (width > sizeof owners / sizeof owners[0]) width = sizeof owners / sizeof owners[0];
  for (size_t c = 0; c < width; ++c) {
    uint64_t block = (uint64_t{report.blockCount} * (2 * c + 1)) / (2 * width);
    owners[c] = OwnerOf(report, block);
  }
  std::string picture = "[";
  size_t c = 0;
  while (c < width) {
    size_t end = c;
    while (end < width && owners[end] == owners[c]) ++end;
    // A run after the first starts with the bar that parts it from the one before.
    std::string run = c == 0 ? "" : "|";
    run += RunName(report, owners[c]);
    while (run.size() < end - c) run += RunFill(owners[c]);
    picture += run.substr(0, end - c);
    c = end;
  }
  return picture + "]";
}
