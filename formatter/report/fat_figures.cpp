// Reading a FAT volume's figures through the driver requests: its boot sector, then its
// first FAT in runs of as many blocks as one request carries.
#include "formatter/report/fat_figures.h"

#include <cstdio>
#include <cstring>

#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/core/heap.h"
#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/status.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/le_bytes.h"

namespace {
// Fewer than 4085 clusters make a FAT12 volume of a boot sector that gives its FAT size in
// the 16-bit field; one that leaves that field 0 for the 32-bit one is FAT32 whatever its
// cluster count, as fsck.fat and the Linux kernel read it (mkfs.fat -F 32 makes such small
// ones).
constexpr uint32_t kFat12Limit = 4085;
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;
constexpr uint32_t kFirstCluster = 2;
constexpr uint64_t kLargestFatBytes = uint64_t{256} << 20;

// A FAT32 boot sector keeps its FAT size, serial and label further on, after the fields
// FAT12 and FAT16 do not have.
constexpr size_t kFat32SectorsPerFat = 0x24;
constexpr size_t kFat32Signature = 0x42;
constexpr size_t kFat32Serial = 0x43;
constexpr size_t kFat32Label = 0x47;

void Problem(ReportVolume* volume, const char* text) { std::snprintf(volume->problem, sizeof volume->problem, "%s", text); }

// A FAT that a read failed on, or one too short or too long for its clusters (which
// CountFree tells apart only by what it read).
void FatUnread(ReportVolume* volume) {
  volume->readFailed = true;
  Problem(volume, "its FAT cannot be read");
}

void TakeLabel(const uint8_t* field, ReportVolume* volume) {
  if (FatBootLabelIsNone(field)) {
    volume->label[0] = '\0';
    return;
  }
  std::memcpy(volume->label, field, kFatBootLabelSize);
  volume->label[kFatBootLabelSize] = '\0';
  for (int i = kFatBootLabelSize - 1; i >= 0 && volume->label[i] == ' '; --i) volume->label[i] = '\0';
}

// The FAT entry of cluster `cluster` in the FAT bytes `fat`.
uint32_t FatEntry(const uint8_t* fat, uint16_t bits, uint32_t cluster) {
  if (bits == 12) {
    uint16_t pair = ReadLe16(fat + cluster * 3 / 2);
    return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
  }
  if (bits == 16) return ReadLe16(fat + cluster * 2);
  return ReadLe32(fat + cluster * 4) & kFat32EntryMask;
}

// The geometry of the volume the boot sector describes, in sectors of its own length.
struct FatGeometry {
  uint32_t fatStart;    // first sector of FAT 1, from the volume's start
  uint32_t fatSectors;  // sectors per FAT
};

// Counts the free clusters of FAT 1, read into one buffer in runs.
uint16_t CountFree(uint16_t drive, const ReportVolume& volume, const FatGeometry& geometry, uint32_t* freeClusters) {
  uint32_t length = CurrentUnit.blockLength;
  uint64_t entryBytes = ((uint64_t{volume.clusters} + kFirstCluster) * volume.fatBits + 7) / 8;
  uint64_t blocks = (entryBytes + length - 1) / length;
  // A FAT too short for its clusters, or one larger than any FAT32 volume of 2 TB needs.
  if (blocks > geometry.fatSectors || blocks * length > kLargestFatBytes) return kStatusReadError;
  // Two bytes more, zero, for the 16-bit read of the last FAT12 entry.
  size_t bytes = static_cast<size_t>(blocks * length);
  uint8_t* fat = HeapAllocate(bytes + 2);
  if (fat == nullptr) return kStatusNoMemory;
  fat[bytes] = fat[bytes + 1] = 0;
  uint16_t status = ReadBlockRun(drive, volume.start + geometry.fatStart, static_cast<uint32_t>(blocks), fat);
  uint32_t count = 0;
  for (uint32_t c = kFirstCluster; status == kStatusOk && c < volume.clusters + kFirstCluster; ++c) {
    if (FatEntry(fat, volume.fatBits, c) == 0) ++count;
  }
  HeapRelease(fat);
  *freeClusters = count;
  return status;
}

// Sectors of a length the unit list refuses (4096), as it refuses a unit of such blocks.
bool ServedLength(uint32_t length) { return length == 512 || length == 1024 || length == 2048; }

// The blocks the volume may reach from its start: its partition's, and never past the
// medium's end (a Super Floppy volume has no partition to bound it).
uint32_t RoomOf(const ReportVolume& volume) {
  uint32_t medium = CurrentUnit.blockCount > volume.start ? CurrentUnit.blockCount - volume.start : 0;
  return volume.blocks != 0 && volume.blocks < medium ? volume.blocks : medium;
}

// A volume that claims more blocks than it has (an image cut short, a partition too small
// for it) fails its readers at its last sectors, as fsck.fat does: it is a volume that
// cannot be read whole, not a healthy one.
bool FitsItsRoom(uint32_t total, ReportVolume* volume) {
  uint32_t room = RoomOf(*volume);
  if (total <= room) return true;
  volume->readFailed = true;
  std::snprintf(volume->problem, sizeof volume->problem, "its boot sector claims %u blocks, but the %s has %u",
                static_cast<unsigned>(total), volume->blocks != 0 && volume->blocks == room ? "partition" : "medium",
                static_cast<unsigned>(room));
  return false;
}

// The parameter block of `sector` into *volume and *geometry; false with the problem set.
bool TakeParameters(const uint8_t* sector, ReportVolume* volume, FatGeometry* geometry) {
  FatBootFields f = ReadFatBootFields(sector);
  if (f.bytesPerSector != CurrentUnit.blockLength) {
    // Sectors the unit cannot serve at all make the volume one it cannot read: a problem,
    // as the unit list refuses such a unit. Another served length is only read otherwise.
    bool served = ServedLength(f.bytesPerSector);
    volume->readFailed = !served;
    std::snprintf(volume->problem, sizeof volume->problem,
                  served ? "its boot sector gives %u-byte sectors on a medium of %u-byte blocks"
                         : "its boot sector gives %u-byte sectors, which this program does not treat (the medium: %u)",
                  static_cast<unsigned>(f.bytesPerSector), static_cast<unsigned>(CurrentUnit.blockLength));
    return false;
  }
  bool fat32 = f.sectorsPerFat == 0;
  uint32_t fatSectors = fat32 ? ReadLe32(sector + kFat32SectorsPerFat) : f.sectorsPerFat;
  uint32_t total = f.totalSectors16 != 0 ? f.totalSectors16 : f.totalSectors32;
  uint32_t rootSectors = (uint32_t{f.rootEntries} * 32 + f.bytesPerSector - 1) / f.bytesPerSector;
  uint64_t dataStart = uint64_t{f.reservedSectors} + uint64_t{f.fatCount} * fatSectors + rootSectors;
  if (f.sectorsPerCluster == 0 || fatSectors == 0 || dataStart >= total) {
    Problem(volume, "its boot sector leaves no data area");
    return false;
  }
  // A Super Floppy volume's size is known only from here, also that of one cut short.
  bool bounded = volume->blocks != 0;
  if (!FitsItsRoom(total, volume)) {
    if (!bounded) volume->blocks = total;
    return false;
  }
  if (!bounded) volume->blocks = total;
  volume->clusters = static_cast<uint32_t>((total - dataStart) / f.sectorsPerCluster);
  volume->fatBits = fat32 ? 32 : volume->clusters < kFat12Limit ? 12 : 16;
  volume->clusterBytes = uint32_t{f.sectorsPerCluster} * f.bytesPerSector;
  geometry->fatStart = f.reservedSectors;
  geometry->fatSectors = fatSectors;
  volume->geometry = true;
  volume->reservedSectors = f.reservedSectors;
  volume->fatCount = f.fatCount;
  volume->fatSectors = fatSectors;
  volume->rootSectors = rootSectors;
  volume->sectorsPerCluster = f.sectorsPerCluster;
  size_t signature = fat32 ? kFat32Signature : kFatBootSignature;
  volume->hasSerial = sector[signature] == kFatExtendedSignature;
  if (volume->hasSerial) {
    volume->serial = ReadLe32(sector + (fat32 ? kFat32Serial : kFatBootSerial));
    TakeLabel(sector + (fat32 ? kFat32Label : kFatBootLabel), volume);
  }
  return true;
}
}  // namespace

uint16_t ReadFatFigures(uint16_t drive, ReportVolume* volume) {
  volume->fat = false;
  volume->problem[0] = '\0';
  uint8_t* sector = HeapAllocate(CurrentUnit.blockLength);
  if (sector == nullptr) return kStatusNoMemory;
  FatGeometry geometry{};
  uint16_t status = ReadOneBlock(drive, volume->start, sector);
  if (status != kStatusOk) {
    volume->readFailed = true;
    Problem(volume, "its boot sector cannot be read");
  } else if (IsFatBootSector(sector) == 0) {
    // The formats clear a new partition's boot sector place before its table or sequence
    // shows it, and make the volume after: a zero block there is a format cut short.
    Problem(volume, BlockIsZero(sector, CurrentUnit.blockLength) ? kReportNoVolume : "no FAT boot sector");
  } else if (TakeParameters(sector, volume, &geometry)) {
    status = CountFree(drive, *volume, geometry, &volume->freeClusters);
    if (status == kStatusOk) volume->fat = true;
    else if (status == kStatusReadError) FatUnread(volume);
  }
  HeapRelease(sector);
  return status == kStatusNoMemory ? kStatusNoMemory : kStatusOk;
}
