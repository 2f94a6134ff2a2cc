// libFuzzer target: the existing-format detection over a medium whose blocks come from the
// input. The medium is outside input; no content may crash, overflow or hang the detection.
// The input picks the block length and the block count and then fills, block after block,
// the places the detection reads: blocks 0 and 1, the eight descriptor places from byte
// 32768, block 256 and the last block but 256. Everything else reads as zero.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/formats/detect_format.h"
#include "pc/modrv/modrv_host.h"
#include "support/fuzz_medium.h"

namespace {
void WriteBlock(int fd, uint64_t block, uint32_t length, const uint8_t* data, size_t size) {
  if (pwrite(fd, data, size, static_cast<off_t>(block * length)) < 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& image = FuzzImagePath("detect-fuzz");
  if (size < 3) return 0;
  const uint32_t lengths[] = {512, 1024, 2048};
  uint32_t length = lengths[data[0] % 3];
  // Media from 1 to 4096 blocks: small enough to make fast, and below 257 blocks the
  // second anchor's block number wraps, which the detection meets on tiny media.
  uint32_t blocks = 1 + ((data[1] | data[2] << 8) & 0x0FFF);
  data += 3;
  size -= 3;

  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(uint64_t{blocks} * length)) != 0) std::abort();
  std::vector<uint64_t> places = {0, 1};
  uint32_t first = 32768 / length, step = 2048 / length;
  for (uint32_t i = 0; i < 8; ++i) places.push_back(first + i * step);
  places.push_back(256);
  places.push_back(uint64_t{blocks} - 257);
  for (uint64_t place : places) {
    if (size == 0) break;
    size_t take = size < length ? size : length;
    if (place < blocks) WriteBlock(fd, place, length, data, take);
    data += take;
    size -= take;
  }
  close(fd);

  ServeFuzzMedium(image, blocks, length);
  uint16_t existing = 0xFFFF;
  uint16_t status = DetectExistingFormat(kFuzzDrive, &existing);
  if (status != 0 && status != 0xF002) std::abort();
  ModrvStop(false);
  return 0;
}
