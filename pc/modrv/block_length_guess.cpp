// Telling an image's block length from its own bytes.
#include "pc/modrv/block_length_guess.h"

#include <cerrno>
#include <unistd.h>

#include "pc/bytes/descriptor_tag.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/le_bytes.h"
#include "pc/bytes/partition_table.h"

namespace {
constexpr uint32_t kLengths[] = {512, 1024, 2048};
constexpr size_t kLengthCount = sizeof kLengths / sizeof kLengths[0];

// The system types of a FAT partition worth a look: the formatter's own and the FAT32 and
// LBA types of other tools (the formatter's table reader takes only its own).
constexpr uint8_t kFatTypes[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};

// The anchor volume descriptor pointer stands at block 256 and names that block as its own.
constexpr uint32_t kAnchorBlock = 256;

constexpr unsigned kAllLengths = (1u << kLengthCount) - 1;

// One sign and the lengths it fits, as a bit per entry of kLengths. A sign that names a
// length (a boot sector's bytes per sector) says which; one that `bounds` only rules lengths
// out (a table whose extents overrun the medium at some), and decides alone only when it
// leaves one.
struct Sign {
  const char* says;  // "its boot sector", ...
  unsigned fits;
  bool bounds;
};

// 512 bytes at `offset`; false when the image ends before them or cannot be read.
bool ReadSector(int fd, uint64_t bytes, uint64_t offset, uint8_t* sector) {
  if (offset + kFatBootSectorSize > bytes) return false;
  size_t done = 0;
  while (done < kFatBootSectorSize) {
    ssize_t n = pread(fd, sector + done, kFatBootSectorSize - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool HasMagic(const uint8_t* sector) { return sector[kFatBootMagic] == kFatMagic0 && sector[kFatBootMagic + 1] == kFatMagic1; }

// The bit of kLengths for `length`, 0 for a length that is none of them.
unsigned LengthBit(uint32_t length) {
  for (size_t i = 0; i < kLengthCount; ++i) {
    if (kLengths[i] == length) return 1u << i;
  }
  return 0;
}

// A FAT boot sector's bit for its bytes per sector: a parameter block as every FAT reader
// wants it (a cluster of a power of two sectors, one or two FATs, a reserved sector at
// least) and the signature; 0 for any other sector.
unsigned FatBootSectorBit(const uint8_t* sector) {
  if (!HasMagic(sector)) return 0;
  FatBootFields f = ReadFatBootFields(sector);
  bool clusterOk = f.sectorsPerCluster != 0 && (f.sectorsPerCluster & (f.sectorsPerCluster - 1)) == 0;
  if (!clusterOk || (f.fatCount != 1 && f.fatCount != 2) || f.reservedSectors == 0) return 0;
  return LengthBit(f.bytesPerSector);
}

bool IsFatType(uint8_t type) {
  for (uint8_t fat : kFatTypes) {
    if (fat == type) return true;
  }
  return false;
}

// The lengths at which the first partition of a master boot record starts with a FAT boot
// sector that gives that very length.
unsigned FirstPartitionBits(int fd, uint64_t bytes, const uint8_t* mbr) {
  const uint8_t* first = TableEntry(mbr + TableSectorRecord::kTable, 0);
  if (!HasMagic(mbr) || !IsFatType(first[PartitionEntryRecord::kSystemType])) return 0;
  uint32_t start = ReadLe32(first + PartitionEntryRecord::kStart);
  if (start == 0) return 0;
  unsigned fits = 0;
  uint8_t sector[kFatBootSectorSize];
  for (size_t i = 0; i < kLengthCount; ++i) {
    if (ReadSector(fd, bytes, uint64_t{start} * kLengths[i], sector) && FatBootSectorBit(sector) == 1u << i) {
      fits |= 1u << i;
    }
  }
  return fits;
}

// The lengths at which block 256 holds an anchor that names block 256 as its own place.
unsigned AnchorBits(int fd, uint64_t bytes) {
  unsigned fits = 0;
  uint8_t sector[kFatBootSectorSize];
  for (size_t i = 0; i < kLengthCount; ++i) {
    if (!ReadSector(fd, bytes, uint64_t{kAnchorBlock} * kLengths[i], sector)) continue;
    if (ReadLe16(sector + DescriptorTagRecord::kIdentifier) == kTagAnchor &&
        ReadLe32(sector + DescriptorTagRecord::kLocation) == kAnchorBlock &&
        sector[DescriptorTagRecord::kChecksum] == TagChecksum(sector)) {
      fits |= 1u << i;
    }
  }
  return fits;
}

// The lengths at which every used entry of a master boot record ends within the image: a
// table made at 512 whose extended partition reaches the end of the medium overruns it at
// 1024 and 2048. 0 when the table fits at every length (or at none), which tells nothing.
// A FAT boot sector's code and messages fill the table's place, so block 0 must be no boot
// sector and every entry's boot flag 0x00 or 0x80, as in any table.
unsigned TableExtentBits(uint64_t bytes, const uint8_t* mbr) {
  if (!HasMagic(mbr) || FatBootSectorBit(mbr) != 0) return 0;
  unsigned fits = kAllLengths;
  bool used = false;
  for (size_t e = 0; e < TableSectorRecord::kEntryCount; ++e) {
    const uint8_t* entry = TableEntry(mbr + TableSectorRecord::kTable, e);
    uint8_t bootFlag = entry[PartitionEntryRecord::kBootFlag];
    if (bootFlag != 0x00 && bootFlag != kBootFlagActive) return 0;
    uint64_t end = uint64_t{ReadLe32(entry + PartitionEntryRecord::kStart)} + ReadLe32(entry + PartitionEntryRecord::kBlocks);
    if (entry[PartitionEntryRecord::kSystemType] == kSystemEmpty || end == 0) continue;
    used = true;
    for (size_t i = 0; i < kLengthCount; ++i) {
      if (end * kLengths[i] > bytes) fits &= ~(1u << i);
    }
  }
  return !used || fits == kAllLengths ? 0 : fits;
}

std::string Lengths(unsigned bits) {
  std::string text;
  for (size_t i = 0; i < kLengthCount; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!text.empty()) text += " or ";
    text += std::to_string(kLengths[i]);
  }
  return text;
}
}  // namespace

BlockLengthGuess GuessBlockLength(int fd, uint64_t bytes) {
  uint8_t first[kFatBootSectorSize];
  bool readable = ReadSector(fd, bytes, 0, first);
  Sign signs[] = {
      {"its boot sector", readable ? FatBootSectorBit(first) : 0, false},
      {"its first partition's boot sector", readable ? FirstPartitionBits(fd, bytes, first) : 0, false},
      {"its NSR anchor at block 256", AnchorBits(fd, bytes), false},
      {"the extent of its partition table", readable ? TableExtentBits(bytes, first) : 0, true},
  };
  unsigned named = 0;
  unsigned bound = kAllLengths;
  for (const Sign& sign : signs) {
    if (sign.bounds && sign.fits != 0) bound &= sign.fits;
    if (!sign.bounds) named |= sign.fits;
  }
  BlockLengthGuess guess{0, "", false};
  if (named == 0 && bound == kAllLengths) return guess;
  // One length alone, whichever signs name it, and not ruled out; or, with none named, the
  // one length the bounds leave.
  unsigned one = named != 0 ? named : bound;
  if ((one & (one - 1)) == 0 && (one & bound) != 0) {
    guess.length = kLengths[__builtin_ctz(one)];
    for (const Sign& sign : signs) {
      if (sign.fits != 0 && sign.bounds == (named == 0)) {
        guess.sign = sign.says;
        break;
      }
    }
    return guess;
  }
  guess.ambiguous = true;
  for (const Sign& sign : signs) {
    if (sign.fits == 0) continue;
    if (!guess.sign.empty()) guess.sign += ", ";
    guess.sign += std::string(sign.says) + (sign.bounds ? " fits " : " says ") + Lengths(sign.fits);
  }
  return guess;
}
