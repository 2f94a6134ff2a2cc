// Hand-made partition tables for the AT hard-disk type tests: entries and table sectors
// written straight into an image file, the way another tool (or a hostile medium) would
// leave them, and the image's bytes hashed to show what a run left untouched.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bytes/le_bytes.h"

struct HandEntry {
  uint8_t type;
  uint32_t start;   // as the table stores it
  uint32_t blocks;
  uint8_t endHead = 0;    // CHS only where the reader looks at it: MBR entry 0's end
  uint8_t endSector = 0;
  uint8_t bootFlag = 0;
};

// Writes `entries` (up to four) as the table of the sector at `block`, with the signature
// unless `signature` is false; the rest of the first 512 bytes of the block is zero.
inline void PutTable(const std::string& path, uint32_t block, uint32_t blockLength,
                     const std::vector<HandEntry>& entries, bool signature = true) {
  uint8_t sector[512] = {};
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = sector + 0x1BE + 16 * i;
    e[0] = entries[i].bootFlag;
    e[4] = entries[i].type;
    e[5] = entries[i].endHead;
    e[6] = entries[i].endSector;
    WriteLe32(e + 8, entries[i].start);
    WriteLe32(e + 12, entries[i].blocks);
  }
  if (signature) {
    sector[0x1FE] = 0x55;
    sector[0x1FF] = 0xAA;
  }
  int fd = open(path.c_str(), O_WRONLY);
  if (fd >= 0) {
    if (pwrite(fd, sector, sizeof sector, static_cast<off_t>(block) * blockLength) != sizeof sector) close(fd), fd = -1;
    if (fd >= 0) close(fd);
  }
}

// This program's own shape on a 64 x 32 unit of 512-byte blocks: regions of the given
// numbers of cylinders from block 0, the first in the MBR, the others in EBRs linked to
// each other, every link and the extended entry reaching the end of the medium.
struct OwnLayout {
  std::vector<uint32_t> starts;  // each region's first block (its table sector)
  std::vector<uint32_t> sizes;   // each region's blocks
};

inline OwnLayout PutOwnLayout(const std::string& path, uint32_t blockCount, const std::vector<uint32_t>& cylinders,
                              uint16_t heads = 64, uint16_t track = 32) {
  const uint32_t cylinder = heads * track;
  OwnLayout layout;
  uint32_t at = 0;
  for (uint32_t c : cylinders) {
    layout.starts.push_back(at);
    layout.sizes.push_back(c * cylinder);
    at += c * cylinder;
  }
  const uint8_t endHead = static_cast<uint8_t>(heads - 1);
  const uint8_t endSector = static_cast<uint8_t>(track);
  std::vector<HandEntry> mbr = {{0x06, track, layout.sizes[0] - track, endHead, endSector, 0x80}};
  const uint32_t extBase = layout.starts.size() > 1 ? layout.starts[1] : 0;
  if (layout.starts.size() > 1) mbr.push_back({0x05, extBase, blockCount - extBase});
  PutTable(path, 0, 512, mbr);
  for (size_t i = 1; i < layout.starts.size(); ++i) {
    std::vector<HandEntry> ebr = {{0x06, track, layout.sizes[i] - track, endHead, endSector}};
    if (i + 1 < layout.starts.size()) {
      uint32_t link = layout.starts[i + 1] - extBase;
      ebr.push_back({0x05, link, blockCount - extBase - link});
    }
    PutTable(path, layout.starts[i], 512, ebr);
  }
  return layout;
}

// FNV-1a of `size` bytes of the file from `offset`: enough to tell changed from unchanged.
inline uint64_t HashBytes(const std::string& path, uint64_t offset, uint64_t size) {
  uint64_t hash = 1469598103934665603ull;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<uint8_t> chunk(1 << 16);
  while (size > 0) {
    size_t want = size < chunk.size() ? static_cast<size_t>(size) : chunk.size();
    ssize_t got = pread(fd, chunk.data(), want, static_cast<off_t>(offset));
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) hash = (hash ^ chunk[i]) * 1099511628211ull;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
  close(fd);
  return hash;
}

inline uint64_t HashFile(const std::string& path) { return HashBytes(path, 0, ~0ull); }
