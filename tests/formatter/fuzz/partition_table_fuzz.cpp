// libFuzzer target: random partition-table sectors are put on an image served by the MO
// driver stand-in and the AT hard-disk type reader walks them. No table may crash it, make
// it loop, or read outside its images; and a layout it accepts must take one more partition
// at its free space without that write touching the partitions it keeps.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/core/status.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "formatter/shell/main_flow.h"
#include "pc/bios/text_page.h"
#include "pc/bytes/le_bytes.h"
#include "pc/modrv/modrv_host.h"

namespace {
constexpr uint16_t kDrive = 4;  // D:
constexpr uint32_t kBlocks = 262144;
constexpr size_t kChunk = 4 + 64 + 1;  // block number, table bytes, signature flag

std::string imagePath;
int imageFd = -1;
std::vector<uint32_t> touched;  // blocks this input wrote, cleared before the next

void RemoveImage() {
  ModrvStop(false);
  if (!imagePath.empty()) unlink(imagePath.c_str());
}

void SetUpOnce() {
  if (imageFd >= 0) return;
  char pattern[] = "/tmp/partition-fuzz-XXXXXX";
  int fd = mkstemp(pattern);
  // Sized here: the driver extends a short image only at its first write, and this harness
  // writes and reads the file beside the driver.
  if (fd < 0 || ftruncate(fd, off_t{kBlocks} * 512) != 0) std::abort();
  close(fd);
  imagePath = pattern;
  std::atexit(RemoveImage);
  std::string error;
  std::string spec = "path=" + imagePath + ",blocks=" + std::to_string(kBlocks) + ",block=512";
  if (!ModrvAddUnitSpec(spec.c_str(), &error) || !ModrvStart(&error)) std::abort();
  imageFd = open(imagePath.c_str(), O_RDWR);
  if (imageFd < 0) std::abort();
  BiosReset();
}

void PutBlock(uint32_t block, const uint8_t* bytes, size_t size, size_t offset) {
  if (pwrite(imageFd, bytes, size, static_cast<off_t>(block) * 512 + static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(size)) {
    std::abort();
  }
  touched.push_back(block);
}

void ClearTouched() {
  static const uint8_t kZero[512] = {};
  for (uint32_t block : touched) {
    if (pwrite(imageFd, kZero, sizeof kZero, static_cast<off_t>(block) * 512) != 512) std::abort();
  }
  touched.clear();
}

// Each chunk: the block (the first chunk always block 0; later ones near it or anywhere),
// its 64 table bytes, and whether it carries the signature.
void PutTables(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + kChunk <= size && i / kChunk < 16; i += kChunk) {
    uint32_t block = i == 0 ? 0 : ReadLe32(data + i) % kBlocks;
    uint8_t sector[512] = {};
    std::memcpy(sector + 0x1BE, data + i + 4, 64);
    if ((data[i + 68] & 1) == 0) {
      sector[0x1FE] = 0x55;
      sector[0x1FF] = 0xAA;
    }
    PutBlock(block, sector, sizeof sector, 0);
  }
}

// An accepted layout: rows follow each other from block 0 and end where the free space starts.
void CheckAccepted() {
  if (ReadPartitionInfo(kDrive) != kStatusOk) std::abort();
  uint64_t end = 0;
  for (const PartitionInfo& row : partitions) {
    if (row.number == -1) continue;
    if (row.start != end) std::abort();
    end += row.size;
  }
  if (freeCount > 1) std::abort();
  if (freeCount == 1 && (freeExtents[0].start != end || uint64_t{freeExtents[0].start} + freeExtents[0].size > kBlocks)) {
    std::abort();
  }
}

// One more partition of 1 MB in whole cylinders (the least the editor makes) at the free space, written as the editor would leave
// it; the kept partitions' first volume blocks must be as they were, and the layout read
// back must hold one partition more.
void AppendOne(uint16_t partCount) {
  int row = 0;
  while (row < kPartitionRows && partitions[row].number != -1) ++row;
  uint32_t cylinder = static_cast<uint16_t>(heads * sectorsPerTrack);
  uint32_t size = (2048 + cylinder - 1) / cylinder * cylinder;
  if (row == kPartitionRows || freeCount == 0 || freeExtents[0].size < size) return;
  std::vector<std::vector<uint8_t>> before;
  for (int r = 0; r < row; ++r) {
    std::vector<uint8_t> block(512);
    if (pread(imageFd, block.data(), 512, (off_t{partitions[r].start} + sectorsPerTrack) * 512) != 512) std::abort();
    before.push_back(block);
  }
  PartitionInfo& added = partitions[row];
  added.number = static_cast<int16_t>(row);
  added.start = freeExtents[0].start;
  added.size = size;
  added.isNew = 1;
  std::memcpy(added.label, "           ", 12);
  std::strcpy(added.osName, "DOS");
  uint16_t status = WritePartitionTables(kDrive, 4);
  // Every written block goes back to zero for the next input.
  for (int r = 0; r <= row; ++r) touched.push_back(partitions[r].start);
  if (status == kStatusNoPartitionRoom) return;
  if (status != kStatusOk) std::abort();
  for (int r = 0; r < row; ++r) {
    std::vector<uint8_t> block(512);
    if (pread(imageFd, block.data(), 512, (off_t{partitions[r].start} + sectorsPerTrack) * 512) != 512) std::abort();
    if (block != before[static_cast<size_t>(r)]) std::abort();
  }
  uint16_t again = 0;
  if (ReadPartitionTables(kDrive, &again) != kStatusOk || again != partCount + 1) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  ClearTouched();
  CurrentUnit = UnitRecord{kDrive, 0, static_cast<uint16_t>(size > 0 && (data[0] & 0x80) ? 2 : 1), kBlocks, 512, 1, 1};
  PutTables(data, size);
  ClearTableImages();
  uint16_t partCount = 0;
  uint16_t status = ReadPartitionTables(kDrive, &partCount);
  if (tableCount > kTableImagePlaces) std::abort();
  if (status == kStatusOk) {
    CheckAccepted();
    AppendOne(partCount);
  } else if (status == kStatusNoPartitionRoom) {
    if (partCount != 4 || ReadPartitionInfo(kDrive) != kStatusOk) std::abort();
  } else if (status != kStatusPartitionTableInvalid && status != kStatusReadError) {
    std::abort();
  }
  return 0;
}
