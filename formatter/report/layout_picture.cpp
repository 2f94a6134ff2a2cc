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

// Whether one of the marks lies in the column's blocks [first, end).
bool Marked(const ReportExtent* marks, size_t markCount, uint64_t first, uint64_t end) {
  for (size_t m = 0; m < markCount; ++m) {
    if (marks[m].start < end && uint64_t{marks[m].start} + marks[m].blocks > first) return true;
  }
  return false;
}
}  // namespace

std::string LayoutPicture(const MediumReport& report, size_t width, const ReportExtent* marks, size_t markCount) {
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
  // Every column stands for [count x c / width, count x (c + 1) / width); a mark covers its letter.
  for (size_t column = 0; column < width && markCount > 0; ++column) {
    uint64_t first = uint64_t{report.blockCount} * column / width;
    uint64_t end = uint64_t{report.blockCount} * (column + 1) / width;
    if (end == first) end = first + 1;
    if (Marked(marks, markCount, first, end)) picture[column + 1] = 'X';
  }
  return picture + "]";
}
