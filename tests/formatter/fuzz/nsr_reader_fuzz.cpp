// libFuzzer target: the NSR reader over a medium whose volume structure comes from the
// input, then the rewriting of its main sequence. The medium is outside input; no content
// may crash, overflow or hang the reader, and what it accepts must be a layout the writer
// may act on: every partition and free extent inside the partition space, none overlapping
// another, partition numbers below 10 and each used once, and the rewrite touching no block
// outside the main sequence's fixed places (258 to 269).
// The input picks the block length and the block count, then fills block after block from
// block 256 (the anchor, then the main sequence); everything else reads as zero.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/partition_list.h"
#include "pc/bytes/le_bytes.h"
#include "pc/modrv/modrv_host.h"
#include "pc/modrv/modrv_unit.h"
#include "support/fuzz_medium.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}

struct Region {
  uint64_t first, end;
};

// What ReadNsrVolume accepted, as the writer and the FAT builder will take it.
void CheckAcceptedLayout(uint32_t blocks) {
  Region regions[kNsrPartitionPlaces + kFreeExtentPlaces];
  size_t count = 0;
  bool used[kNsrPartitionPlaces] = {};
  Check(nsrPartitionCount <= kNsrPartitionPlaces && freeCount <= kFreeExtentPlaces);
  for (uint16_t p = 0; p < nsrPartitionCount; ++p) {
    const uint8_t* kept = nsrPartitions[p];
    uint16_t number = ReadLe16(kept + PartitionRecord::kNumber - PartitionRecord::kKeptFirst);
    Check(number < kNsrPartitionPlaces && !used[number]);
    used[number] = true;
    uint32_t start = ReadLe32(kept + PartitionRecord::kStart - PartitionRecord::kKeptFirst);
    uint32_t length = ReadLe32(kept + PartitionRecord::kLength - PartitionRecord::kKeptFirst);
    regions[count++] = Region{start, uint64_t{start} + length};
  }
  for (uint16_t k = 0; k < freeCount; ++k) {
    regions[count++] = Region{freeExtents[k].start, uint64_t{freeExtents[k].start} + freeExtents[k].size};
  }
  for (size_t i = 0; i < count; ++i) {
    Check(regions[i].first >= 512 && regions[i].end + 512 <= blocks);
    for (size_t j = 0; j < i; ++j) Check(!(regions[i].first < regions[j].end && regions[j].first < regions[i].end));
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& image = FuzzImagePath("nsr-fuzz");
  if (size < 3) return 0;
  const uint32_t lengths[] = {512, 1024, 2048};
  uint32_t length = lengths[data[0] % 3];
  // 1 to 32767 blocks (sparse): below 1024 the partition space is empty or gone, below 257
  // the anchor itself.
  uint32_t blocks = (data[1] | data[2] << 8) & 0x7FFF;
  if (blocks == 0) blocks = 1;
  data += 3;
  size -= 3;

  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(uint64_t{blocks} * length)) != 0) std::abort();
  for (uint64_t block = 256; size > 0 && block < blocks; ++block) {
    size_t take = size < length ? size : length;
    if (pwrite(fd, data, take, static_cast<off_t>(block * length)) < 0) std::abort();
    data += take;
    size -= take;
  }
  close(fd);

  ServeFuzzMedium(image, blocks, length);
  uint16_t count = 0;
  uint16_t status = ReadNsrVolume(kFuzzDrive, &count);
  if (status == 0) {
    CheckAcceptedLayout(blocks);
    status = ReadNsrPartitionInfo(kFuzzDrive);
    Check(status == 0 || status == 0xF002);
    ModrvUnit* unit = ModrvUnitForDrive(kFuzzDrive);
    unit->log.clear();
    Check(WriteNsrVolume(kFuzzDrive, 2) == 0);
    const uint32_t perBlock = length / 512;
    for (const ModrvLogEntry& entry : unit->log) {
      // The sequence is written in runs: each lies wholly inside blocks 258 to 269.
      if (entry.send && entry.code == 5) {
        Check(entry.sector / perBlock >= 258 && (entry.sector + entry.count) / perBlock <= 270);
      }
    }
  } else {
    Check(status == 0xF002 || (status >= 0xF301 && status <= 0xF304));
    Check(count == 0 && freeCount == 0 && nsrPartitionCount == 0);
  }
  ModrvStop(false);
  return 0;
}
