// Test helpers over the partition list and the free-extent list: filling them as a flow
// would, and reading the free list back in a form a failure message can show.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formatter/formats/partition_list.h"

// The free list as {size, start} pairs in list order.
using Extents = std::vector<std::pair<uint32_t, uint32_t>>;

// The list holds exactly `extents`; the places after them hold a pattern, so a test sees
// whether a vacated place is zeroed.
inline void SetFree(const Extents& extents) {
  std::memset(freeExtents, 0xA5, sizeof freeExtents);
  freeCount = static_cast<uint16_t>(extents.size());
  for (size_t i = 0; i < extents.size(); ++i) freeExtents[i] = FreeExtent{extents[i].first, extents[i].second};
}

inline Extents Free() {
  Extents extents;
  for (uint16_t i = 0; i < freeCount; ++i) extents.emplace_back(freeExtents[i].size, freeExtents[i].start);
  return extents;
}

inline std::string Show(const Extents& extents) {
  std::string text;
  for (const auto& e : extents) text += "{" + std::to_string(e.first) + " at " + std::to_string(e.second) + "} ";
  return text;
}

// A row as a flow fills it from the medium (diskNumber = the row, unchanged).
inline void PutMediumRow(int16_t row, uint32_t start, uint32_t size, const char* label, const char* osName = "DOS") {
  PartitionInfo& record = partitions[row];
  std::memset(&record, 0, sizeof record);
  record.number = row;
  record.diskNumber = row;
  std::memcpy(record.label, label, 11);
  std::strncpy(record.osName, osName, sizeof record.osName - 1);
  record.start = start;
  record.size = size;
  record.isNew = 0;
}
