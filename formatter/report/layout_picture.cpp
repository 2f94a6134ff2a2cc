// The one-line picture of a medium's layout.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// A stretch of the medium with one owner.
struct Run {
  int owner;
  uint64_t start;
  uint64_t blocks;
  size_t columns;
};

// The medium cut where any region or free extent begins or ends, neighbours of one owner
// joined.
std::vector<Run> Runs(const MediumReport& report) {
  const uint64_t end = report.blockCount;
  std::vector<uint64_t> cuts = {0, end};
  auto cut = [&](uint64_t start, uint64_t blocks) {
    for (uint64_t at : {start, start + blocks}) {
      if (at < end) cuts.push_back(at);
    }
  };
  for (uint16_t v = 0; v < report.volumeCount; ++v) cut(report.regions[v].start, report.regions[v].blocks);
  for (uint16_t k = 0; k < report.freeCount; ++k) cut(report.freeSpace[k].start, report.freeSpace[k].blocks);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Run> runs;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    int owner = OwnerOf(report, cuts[i]);
    uint64_t blocks = cuts[i + 1] - cuts[i];
    if (!runs.empty() && runs.back().owner == owner) runs.back().blocks += blocks;
    else runs.push_back(Run{owner, cuts[i], blocks, 0});
  }
  return runs;
}

// Every run gets one column, so that no stretch disappears however small (an NSR volume's
// descriptors at 512-byte blocks, a partition of a few tracks); the columns left are shared
// in proportion to the blocks, the largest remainders first.
void ShareColumns(std::vector<Run>* runs, size_t width, uint64_t total) {
  size_t left = width - runs->size();
  std::vector<std::pair<uint64_t, size_t>> remainders;
  size_t given = 0;
  for (size_t i = 0; i < runs->size(); ++i) {
    Run& run = (*runs)[i];
    uint64_t share = run.blocks * left;
    run.columns = 1 + static_cast<size_t>(share / total);
    given += run.columns - 1;
    remainders.emplace_back(share % total, i);
  }
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t r = 0; given < left; ++r, ++given) ++(*runs)[remainders[r].second].columns;
}
}  // namespace

std::string LayoutPicture(const MediumReport& report, size_t width, const ReportExtent* marks, size_t markCount) {
  if (report.blockCount == 0 || width == 0) return "[]";
  std::vector<Run> runs = Runs(report);
  // More runs than columns cannot all be shown: the largest are kept.
  while (runs.size() > width) {
    auto smallest = std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.blocks < b.blocks; });
    runs.erase(smallest);
  }
  uint64_t total = 0;
  for (const Run& run : runs) total += run.blocks;
  ShareColumns(&runs, width, total);
  std::string picture = "[";
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    // A run after the first starts with the bar that parts it from the one before, when it
    // has a column for more than the bar; its name stands only whole.
    std::string text = i == 0 || run.columns == 1 ? "" : "|";
    std::string name = RunName(report, run.owner);
    if (text.size() + name.size() <= run.columns) text += name;
    while (text.size() < run.columns) text += RunFill(run.owner);
    picture += text;
  }
  // Each column of a run stands for its share of the run's blocks; a mark covers its letter.
  size_t column = 1;  // after the opening bracket
  for (size_t i = 0; i < runs.size() && markCount > 0; ++i) {
    const Run& run = runs[i];
    for (size_t j = 0; j < run.columns; ++j, ++column) {
      uint64_t first = run.start + run.blocks * j / run.columns;
      uint64_t end = run.start + run.blocks * (j + 1) / run.columns;
      if (end == first) end = first + 1;
      if (Marked(marks, markCount, first, end)) picture[column] = 'X';
    }
  }
  return picture + "]";
}
