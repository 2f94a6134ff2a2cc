// Laying down an empty FAT12 or FAT16 volume through the driver requests: a zero block over
// the old boot sector, both FATs and the root directory in one run, the new boot sector;
// then its label in a second pass.
#include "formatter/formats/fat_volume.h"

#include <cstring>
#include <initializer_list>

#include "formatter/core/current_unit.h"
#include "formatter/core/dos_services.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/volume_boot.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/fat_dir_entry.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr char kBlankLabel[] = "           ";  // 11 blanks
constexpr uint16_t kRootEntries = 512;
constexpr uint8_t kMediaFixedDisk = 0xF8;

// A label counts as blank when it is 11 blanks and its NUL.
bool IsBlankLabel(const char* label) { return std::memcmp(label, kBlankLabel, sizeof kBlankLabel) == 0; }

// Seconds since the start of 1980 by the DOS clock, the seed of the serial number.
uint32_t ClockSeconds() {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
  GetDate(&year, &month, &day);
  GetTime(&hour, &minute, &second);
  static const uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  uint32_t years = year >= 1980 ? year - 1980u : 0;
  uint32_t days = years * 365 + (years + 3) / 4 + kDaysBefore[(month - 1) % 12] + (day > 0 ? day - 1u : 0);
  if (month > 2 && year % 4 == 0) ++days;
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// The serials of the volumes made in this run: the clock is read at the first of them, and
// every volume counts one on, so that the partitions of one medium and media made in the
// same second each get their own serial (DOS's media-change check and /dev/disk/by-uuid
// tell volumes apart by it).
struct SerialRun {
  bool clockRead;
  uint32_t seconds;
  uint32_t count;
};
SerialRun serialRun{};

// Two 15-bit numbers of a linear congruential generator, the first of which makes the high
// half. Its seed is the run's clock reading with the volume's place in the run and its start
// block mixed in (each through an odd multiplier, so that neither alone ever repeats a seed).
uint32_t VolumeSerial(uint32_t startBlock) {
  if (!serialRun.clockRead) {
    serialRun.seconds = ClockSeconds();
    serialRun.clockRead = true;
  }
  uint32_t state = serialRun.seconds ^ (serialRun.count++ * 0x9E3779B1u) ^ (startBlock * 0x85EBCA77u);
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  };
  uint32_t high = next();
  uint32_t low = next();
  return high << 16 | low;
}
}  // namespace

void StartVolumeSerialRun() { serialRun = SerialRun{}; }

namespace {
FatBootFields BootFields(uint32_t startBlock, uint32_t volumeBlocks, uint16_t reservedBlocks, uint16_t formatType,
                         const char* label, uint16_t heads, uint16_t sectorsPerTrack, const FatLayout& layout) {
  FatBootFields f{};
  // A short jump to the code area at 0x3E, which holds our boot program (volume_boot.h)
  // unless CopyBootCode puts the boot drive's there. A jump of displacement 0 would run the
  // OEM name and the parameter block as code when a PC starts from the volume.
  f.jump[0] = 0xEB;
  f.jump[1] = static_cast<uint8_t>(kFatBootCode - 2);
  f.jump[2] = 0x90;
  std::memcpy(f.oemName, "KORVANE ", kFatBootOemNameSize);
  f.bytesPerSector = static_cast<uint16_t>(CurrentUnit.blockLength);
  f.sectorsPerCluster = layout.sectorsPerCluster;
  f.reservedSectors = reservedBlocks;
  f.fatCount = 2;
  f.rootEntries = kRootEntries;
  f.totalSectors16 = volumeBlocks < 65536 ? static_cast<uint16_t>(volumeBlocks) : 0;
  f.totalSectors32 = volumeBlocks < 65536 ? 0 : volumeBlocks;
  f.media = kMediaFixedDisk;
  f.sectorsPerFat = layout.sectorsPerFat;
  f.sectorsPerTrack = formatType == kFormatSuperFloppy ? 25 : sectorsPerTrack;
  f.heads = formatType == kFormatSuperFloppy ? 1 : heads;
  f.hiddenSectors = startBlock;
  f.signature = kFatExtendedSignature;
  f.serial = VolumeSerial(startBlock);
  std::memcpy(f.label, IsBlankLabel(label) ? kFatBootNoLabel : label, kFatBootLabelSize);
  std::memcpy(f.fileSystemType, layout.fatBits == 12 ? "FAT12   " : "FAT16   ", kFatBootFileSystemTypeSize);
  return f;
}

// Steps 9 to 12 in one run: both FATs zero but their first bytes, then the root directory,
// with the label entry in its first block when there is a label. `area` holds the run's
// 2 x sectorsPerFat + rootBlocks blocks; they follow one another on the medium, so the drive
// gets them in as few requests as the sector count allows, and the bar steps once per block
// written, as it stepped when every block was a request of its own.
uint16_t WriteFatsAndRoot(uint16_t drive, uint32_t startBlock, uint16_t reservedBlocks, const char* label,
                          const FatLayout& layout, uint8_t* area) {
  const uint32_t length = CurrentUnit.blockLength;
  const uint32_t blocks = 2u * layout.sectorsPerFat + layout.rootBlocks;
  StepProgress();
  std::memset(area, 0, size_t{blocks} * length);
  // Entries 0 and 1 of each FAT: the media byte and an end-of-chain mark.
  for (uint8_t* fat : {area, area + size_t{layout.sectorsPerFat} * length}) {
    std::memset(fat, 0xFF, layout.fatBits == 12 ? 3 : 4);
    fat[0] = kMediaFixedDisk;
  }
  if (!IsBlankLabel(label)) MakeLabelEntry(area + size_t{2u * layout.sectorsPerFat} * length, label);
  StepProgress();
  if (WriteBlockRun(drive, startBlock + reservedBlocks, blocks, area) != kStatusOk) return kStatusWriteError;
  for (uint32_t i = 0; i < blocks; ++i) StepProgress();
  return kStatusOk;
}
}  // namespace

uint16_t BuildFatVolume(uint16_t drive, uint32_t startBlock, uint32_t volumeBlocks, uint16_t reservedBlocks,
                        uint16_t formatType, const char* label, uint16_t* freeMegabytes, uint16_t heads,
                        uint16_t sectorsPerTrack, FatOldBootSector oldBootSector) {
  StepProgress();
  const uint32_t length = CurrentUnit.blockLength;
  // The size class. Outside the table (1024 MB or more), or too small to hold both FATs,
  // the root directory and one cluster, nothing is written.
  FatLayout layout{};
  uint16_t status = PlanFatVolume(volumeBlocks, reservedBlocks, length, &layout);
  if (status != kStatusOk) return status;
  // One buffer: the boot sector's block, then the FATs and the root directory (a few hundred
  // kilobytes at most: 544 blocks of 512 bytes for the largest volume of the table).
  const uint32_t areaBlocks = 2u * layout.sectorsPerFat + layout.rootBlocks;
  uint8_t* buffer = HeapAllocate(size_t{1 + areaBlocks} * length);
  if (buffer == nullptr) return kStatusNoMemory;
  StepProgress();
  StepProgress();
  // The old boot sector goes first and the new one comes last, each alone and each behind a
  // sync: a volume cut by a failed write or a power cut then has no boot sector at all, and no
  // reader (detection, blkid, DOS) takes its half written FATs for a volume.
  std::memset(buffer, 0, length);
  if (oldBootSector == kFatClearOldBootSector) {
    status = WriteOneBlock(drive, startBlock, buffer);
    if (status == kStatusOk) status = SyncMedium(drive);
  }
  if (status == kStatusOk) {
    status = WriteFatsAndRoot(drive, startBlock, reservedBlocks, label, layout, buffer + length);
  }
  if (status == kStatusOk) status = SyncMedium(drive);
  if (status == kStatusOk) {
    std::memset(buffer, 0, length);
    WriteFatBootFields(buffer, BootFields(startBlock, volumeBlocks, reservedBlocks, formatType, label, heads,
                                          sectorsPerTrack, layout));
    std::memcpy(buffer + kFatBootCode, VolumeBootProgram, sizeof VolumeBootProgram);
    StepProgress();
    status = WriteOneBlock(drive, startBlock, buffer);
  }
  HeapRelease(buffer);
  if (status != kStatusOk) return status;
  *freeMegabytes = layout.freeMegabytes;
  return kStatusOk;
}

uint16_t WriteVolumeLabel(uint16_t drive, uint32_t startBlock, const char* label) {
  // The volume was made with "NO NAME    " and no label entry: there is nothing to change.
  if (IsBlankLabel(label)) return kStatusOk;
  uint32_t length = CurrentUnit.blockLength;
  uint8_t* buffer = HeapAllocate(size_t{2} * length);
  if (buffer == nullptr) return kStatusNoMemory;
  uint8_t* boot = buffer;
  uint8_t* block = buffer + length;
  uint16_t status = ReadOneBlock(drive, startBlock, boot);
  // The boot sector's label and the root's label entry are two writes, and fsck.fat refuses a
  // volume that has one without the other. So the volume is no volume while they change: its
  // boot sector cleared first, the label entry written, the boot sector with the label last,
  // each behind a sync. A cut in between leaves no volume rather than a broken one.
  if (status == kStatusOk) {
    std::memcpy(boot + kFatBootLabel, label, kFatBootLabelSize);
    std::memset(block, 0, length);
    status = WriteOneBlock(drive, startBlock, block);
  }
  if (status == kStatusOk) status = SyncMedium(drive);
  if (status == kStatusOk) {
    const FatBootFields fields = ReadFatBootFields(boot);
    uint32_t root = startBlock + fields.reservedSectors + uint32_t{fields.fatCount} * fields.sectorsPerFat;
    // The whole first root block is written: only right after BuildFatVolume, while the
    // root directory is still empty.
    MakeLabelEntry(block, label);
    status = WriteOneBlock(drive, root, block);
  }
  if (status == kStatusOk) status = SyncMedium(drive);
  if (status == kStatusOk) status = WriteOneBlock(drive, startBlock, boot);
  HeapRelease(buffer);
  return status;
}

uint16_t MakeLabelEntry(uint8_t* entry, const char* label) {
  std::memset(entry, 0, kFatEntrySize);
  std::memcpy(entry + kFatEntryName, label, kFatEntryNameSize);
  entry[kFatEntryAttribute] = kFatAttributeVolumeLabel;
  uint8_t hour = 0, minute = 0, second = 0, month = 1, day = 1;
  uint16_t year = 1980;
  GetTime(&hour, &minute, &second);
  GetDate(&year, &month, &day);
  WriteLe16(entry + kFatEntryTime, static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2));
  WriteLe16(entry + kFatEntryDate, static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day));
  return kStatusOk;
}

uint16_t IsFatBootSector(const uint8_t* block) {
  uint8_t sectorsPerCluster = block[kFatBootSectorsPerCluster];
  bool wholeSectors = block[kFatBootBytesPerSector] == 0;
  bool clusterSize = sectorsPerCluster == 1 || sectorsPerCluster % 2 == 0;
  return wholeSectors && clusterSize && block[kFatBootFatCount] == 2 ? 1 : 0;
}
