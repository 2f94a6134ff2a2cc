// Gathering a medium's report: the medium information, the formatter's detection, then the
// reader of the format found (the partition tables, or the NSR volume), and each FAT
// volume's figures. Every refusal of a reader becomes the report's one-line problem.
#include "formatter/report/medium_report.h"

#include <cstdio>
#include <cstring>

#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/partition_entry.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "formatter/report/fat_figures.h"
#include "formatter/core/heap.h"
#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/status.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr uint16_t kFoundSuperFloppy = 1;
constexpr uint16_t kFoundNsr = 2;
constexpr uint16_t kFoundAtHdd = 4;
constexpr uint16_t kMediumNotReady = 0xFF;
constexpr uint16_t kMediumWriteProtected = 0x8000;
constexpr uint8_t kSystemGpt = 0xEE;
constexpr int16_t kFirstLogical = 5;
constexpr char kNoFormatData[] = "holds data of no format this program reads";

// The text is cut to fit `problem`, with its NUL, so a long one does no harm. The result is void,
// which lets callers write `return SetProblem(...)` to refuse and leave in one statement.
void SetProblem(MediumReport* report, ReportFormat format, const char* text) {
  report->format = format;
  std::snprintf(report->problem, sizeof report->problem, "%s", text);
}

// What the status of a reader means for the medium.
const char* ReaderRefusal(uint16_t status) {
  switch (status) {
    case kStatusPartitionTableInvalid:
      return "a partition table this program cannot treat (a partition type it does not write, a broken "
             "extended chain, or more than ten FAT partitions)";
    case kStatusNsrUnknownDescriptor: return "an NSR volume with a descriptor this program does not write";
    case kStatusNsrNoTerminator: return "an NSR volume whose descriptor sequence has no terminating descriptor";
    case kStatusNsrTooMany: return "an NSR volume with more than ten partitions or 61 free extents";
    case kStatusNsrIllegalLayout: return "an NSR volume whose sequence or partitions are not where this program keeps them";
    case kStatusNsrMediumTooSmall: return "an NSR volume on a medium too small for its structure";
    case kStatusNsrMediumTooLarge: return "an NSR volume whose partition space is too long for its extents";
    default: return "a layout this program cannot read";
  }
}

// What block 0 holds when detection took none of it: another tool's partition table, or
// data; empty for a zero block.
void DescribeBlockZero(const uint8_t* block, uint32_t length, char* text, size_t size) {
  bool signed0 = block[TableSectorRecord::kSignature] == kTableSignature[0] && block[TableSectorRecord::kSignature + 1] == kTableSignature[1];
  if (signed0 && EntryType(TableEntry(block + TableSectorRecord::kTable, 0)) == kSystemGpt) {
    std::snprintf(text, size, "a GUID partition table (GPT), which this program does not treat");
    return;
  }
  for (size_t e = 0; signed0 && e < TableSectorRecord::kEntryCount; ++e) {
    uint8_t type = EntryType(TableEntry(block + TableSectorRecord::kTable, e));
    if (type != kSystemEmpty && !IsFatSystemType(type) && type != kSystemExtended) {
      std::snprintf(text, size, "a partition table with a type 0x%02X partition, which this program does not treat", type);
      return;
    }
  }
  if (!BlockIsZero(block, length)) std::snprintf(text, size, "block 0 %s", kNoFormatData);
}

// The places other volume structures keep their marks: the recognition area from byte
// 32768 (UDF, ISO 9660) and an anchor at block 256. Empty when they are zero.
void DescribeVolumeMarks(const uint8_t* block, uint32_t blockNumber, char* text, size_t size) {
  static const char* const kIdentifiers[] = {"BEA01", "NSR02", "NSR03", "TEA01", "BOOT2", "CD001", "CDW02"};
  for (const char* identifier : kIdentifiers) {
    if (std::memcmp(block + 1, identifier, 5) == 0) {
      std::snprintf(text, size, "a volume recognition sequence (\"%s\") of a volume this program does not write",
                    identifier);
      return;
    }
  }
  if (blockNumber == kNsrAnchorBlock && ReadLe16(block) == kTagAnchor) {
    std::snprintf(text, size, "an anchor at block 256 of a volume this program does not write");
  } else if (!BlockIsZero(block, CurrentUnit.blockLength)) {
    std::snprintf(text, size, "block %u %s", static_cast<unsigned>(blockNumber), kNoFormatData);
  }
}

// Detection found nothing it knows: a blank medium, or what else its first blocks hold.
void DescribeUnknown(uint16_t drive, MediumReport* report) {
  uint32_t length = CurrentUnit.blockLength;
  uint8_t* block = HeapAllocate(length);
  if (block == nullptr) return SetProblem(report, kReportUnreadable, "not enough memory");
  char text[kReportTextSize] = "";
  const uint32_t places[] = {0, 1, kNsrRecognitionByte / length, kNsrAnchorBlock};
  for (uint32_t place : places) {
    if (place >= CurrentUnit.blockCount) break;
    if (ReadOneBlock(drive, place, block) != kStatusOk) {
      std::snprintf(text, sizeof text, "block %u cannot be read", static_cast<unsigned>(place));
      SetProblem(report, kReportUnreadable, text);
      break;
    }
    if (place == 0) DescribeBlockZero(block, length, text, sizeof text);
    else DescribeVolumeMarks(block, place, text, sizeof text);
    if (text[0] != '\0') {
      SetProblem(report, kReportForeign, text);
      break;
    }
  }
  HeapRelease(block);
  if (report->format == kReportUnreadable) return;
  // What libblkid finds names the medium where the formatter's own look saw only data, or
  // nothing (a swap area at byte 4086, a file system's superblock at 1024).
  bool named = text[0] != '\0' && std::strstr(text, kNoFormatData) == nullptr;
  if (named) return;
  if (!FoundAnything(report->found)) {
    if (text[0] == '\0') report->format = kReportNone;
    return;
  }
  char words[96];
  FoundWords(report->found, words, sizeof words);
  std::snprintf(text, sizeof text, "%s, which this program does not treat", words);
  SetProblem(report, kReportForeign, text);
}

// Detection's bits when they are not one format.
void DescribeMixed(uint16_t existing, MediumReport* report) {
  char text[kReportTextSize] = "";
  const char* parts[6] = {};
  int count = 0;
  // The parts are joined in this order. 0x05 gives "a FAT boot sector in block 0 and a partition
  // table in block 0", followed by the closing clause.
  if (existing & 0x01) parts[count++] = "a FAT boot sector in block 0";
  if (existing & 0x04) parts[count++] = "a partition table in block 0";
  if (existing & 0x02) parts[count++] = "an NSR volume";
  if (existing & 0x08) parts[count++] = "another maker's mark in block 1";
  if (existing & 0x10) parts[count++] = "\"PM\" in block 1";
  if (existing & 0x20) parts[count++] = "an \"IPL\" boot block";
  size_t used = 0;
  for (int i = 0; i < count && used < sizeof text; ++i) {
    // snprintf returns the length the whole text would have had, so `used` can pass the end of the
    // buffer. Both tests of `used < sizeof text` keep `sizeof text - used` from wrapping round to
    // a huge size.
    used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, "%s%s", i == 0 ? "" : " and ", parts[i]));
  }
  if (used < sizeof text) std::snprintf(text + used, sizeof text - used, ", which no one format of this program has");
  SetProblem(report, kReportForeign, text);
}

// There is no check for room here: the caller must see to it that volumeCount is below
// kReportVolumePlaces. Fields not set here keep the zeros ReadMediumReport put there. The new
// volume's index is volumeCount - 1 afterwards, which callers use for the matching region.
ReportVolume* AddVolume(MediumReport* report, uint32_t start, uint32_t blocks, int16_t partition) {
  ReportVolume* volume = &report->volumes[report->volumeCount++];
  volume->start = start;
  volume->blocks = blocks;
  volume->partition = partition;
  return volume;
}

// The FAT partitions of the table images, in sfdisk's numbering: the master boot record's
// entries 1 to 4, the logical partitions from 5 in the chain's order.
void TakeAtPartitions(MediumReport* report) {
  int16_t logical = kFirstLogical;
  for (uint16_t i = 0; i < tableCount; ++i) {
    for (uint16_t e = 0; e < TableSectorRecord::kEntryCount && report->volumeCount < kReportVolumePlaces; ++e) {
      const uint8_t* entry = TableEntry(tableImages[i].entries, e);
      if (!IsFatSystemType(EntryType(entry))) continue;
      // In the first table the number is the entry's position, so FAT partitions in entries 1 and
      // 3 are numbered 1 and 3. In the chain `logical` moves on only for an entry that passed the
      // FAT type test, so links and empty entries use up no number.
      int16_t number = i == 0 ? static_cast<int16_t>(e + 1) : logical++;
      // An entry's start counts from the table sector that holds it: a table at block 2048 with a
      // start of 63 puts the volume at block 2111.
      uint32_t start = tableImages[i].sector + EntryStart(entry);
      ReportVolume* volume = AddVolume(report, start, EntryBlocks(entry), number);
      volume->systemType = EntryType(entry);
      // The region reaches back to the partition's table sector (block 0 for the first).
      uint32_t regionStart = i == 0 ? (e == 0 ? 0 : start) : tableImages[i].sector;
      // The region ends where the volume ends. With the table at 2048, the volume at 2111 and
      // 10000 blocks, it is 2048 with a length of 10063.
      report->regions[report->volumeCount - 1] = ReportExtent{regionStart, start + volume->blocks - regionStart};
    }
  }
}

// ReadPartitionTables leaves its findings in the shared tableImages and freeExtents with their
// counts, and these are copied into the report. A refusal returns before any volume is added, so
// ReadVolumes then has nothing to do.
void ReadAt(uint16_t drive, MediumReport* report) {
  uint16_t count = 0;
  uint16_t status = ReadPartitionTables(drive, &count);
  // Four primary partitions leave no room to add one, which a report does not mind.
  if (status != kStatusOk && status != kStatusNoPartitionRoom) {
    if (status == kStatusReadError) return SetProblem(report, kReportUnreadable, "a partition table cannot be read");
    return SetProblem(report, kReportForeign, ReaderRefusal(status));
  }
  report->format = kReportAtHdd;
  TakeAtPartitions(report);
  // Ten partitions can have at most eleven gaps around them, hence one place more than there are
  // volumes.
  for (uint16_t k = 0; k < freeCount && report->freeCount < kReportVolumePlaces + 1; ++k) {
    report->freeSpace[report->freeCount++] = ReportExtent{freeExtents[k].start, freeExtents[k].size};
  }
}

// Both NSR readers must succeed before the shared partition rows and free extents are used. A read
// error makes the medium unreadable, any other refusal makes it foreign.
void ReadNsr(uint16_t drive, MediumReport* report) {
  uint16_t count = 0;
  uint16_t status = ReadNsrVolume(drive, &count);
  if (status == kStatusOk) status = ReadNsrPartitionInfo(drive);
  if (status != kStatusOk) {
    if (status == kStatusReadError) return SetProblem(report, kReportUnreadable, "the NSR volume cannot be read");
    return SetProblem(report, kReportForeign, ReaderRefusal(status));
  }
  report->format = kReportNsr;
  for (int row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& info = partitions[row];
    // A negative number marks a row without a partition. Rows are skipped, not counted, so a
    // volume's index can differ from its row.
    if (info.number < 0) continue;
    AddVolume(report, info.start, info.size, info.number);
    report->regions[report->volumeCount - 1] = ReportExtent{info.start, info.size};
  }
  for (uint16_t k = 0; k < freeCount && report->freeCount < kReportVolumePlaces + 1; ++k) {
    report->freeSpace[report->freeCount++] = ReportExtent{freeExtents[k].start, freeExtents[k].size};
  }
}

// The medium information, checked as the unit selection checks it.
bool ReadMediumInfo(uint16_t drive, MediumReport* report) {
  uint16_t type = 0;
  // The block count and length go straight into the report, so they stay there for display even
  // when a check below refuses the medium.
  if (GetMediumInfo(drive, &type, &report->blockCount, &report->blockLength) != kStatusOk) {
    SetProblem(report, kReportUnreadable, "the driver does not report the medium");
    return false;
  }
  // The write-protect bit is taken off first, so 0x8081 is treated like 0x81. A report only reads,
  // and protection is no reason to refuse.
  uint16_t kind = type & static_cast<uint16_t>(~kMediumWriteProtected);
  if (type == kMediumNotReady) {
    SetProblem(report, kReportUnreadable, "the unit is not ready");
    return false;
  }
  if (kind == 0x81 || kind == 0x84) {
    SetProblem(report, kReportUnreadable, "the medium needs a low-level format");
    return false;
  }
  uint32_t length = report->blockLength;
  if (length != 512 && length != 1024 && length != 2048) {
    char text[kReportTextSize];
    std::snprintf(text, sizeof text, "blocks of %u bytes, which this program does not treat", static_cast<unsigned>(length));
    SetProblem(report, kReportUnreadable, text);
    return false;
  }
  // Detection and the readers come after this, because DescribeUnknown and ReadFatFigures size
  // their buffers by CurrentUnit.blockLength. A refused medium leaves CurrentUnit as it was.
  CurrentUnit.drive = drive;
  CurrentUnit.blockCount = report->blockCount;
  CurrentUnit.blockLength = length;
  CurrentUnit.mediumType = type;
  return true;
}

// The figures of every volume found; a Super Floppy volume's size is its boot sector's.
void ReadVolumes(uint16_t drive, MediumReport* report) {
  for (uint16_t v = 0; v < report->volumeCount; ++v) {
    // Only a lack of memory comes back as a failure. A missing boot sector or an unreadable FAT is
    // noted in that volume's own `problem`, and the loop goes on to the next volume.
    if (ReadFatFigures(drive, &report->volumes[v]) != kStatusOk) {
      return SetProblem(report, kReportUnreadable, "not enough memory");
    }
  }
}
}  // namespace

uint32_t ReportMegabytes(uint32_t blocks, uint32_t blockLength) {
  // The product needs 64 bits: 8388608 blocks of 512 bytes are 2^32 bytes, which would be 0 in 32
  // bits but gives 4096 here. The shift rounds down, so 4095 such blocks count as 1.
  return static_cast<uint32_t>(uint64_t{blocks} * blockLength >> 20);
}

uint64_t ReportVolumeOffset(const MediumReport& report, const ReportVolume& volume) {
  return uint64_t{volume.start} * report.blockLength;
}

void ReadMediumReport(uint16_t drive, const char* path, MediumReport* report) {
  std::memset(report, 0, sizeof *report);
  report->letter = DriveLetter(drive);
  report->path = path;
  // An older driver without the request, like an image, gives no counts.
  GetDefectCounts(drive, &report->defects);
  if (!ReadMediumInfo(drive, report)) return;
  if (ReadMediumSignatures(drive, &report->found) != kStatusOk) {
    return SetProblem(report, kReportUnreadable, "not enough memory");
  }
  uint16_t existing = 0;
  uint16_t status = DetectExistingFormat(drive, &existing);
  if (status == kStatusNoMemory) return SetProblem(report, kReportUnreadable, "not enough memory");
  if (status != kStatusOk) return SetProblem(report, kReportUnreadable, "a read failed while looking at the medium");
  switch (existing) {
    case 0: DescribeUnknown(drive, report); break;
    case kFoundSuperFloppy:
      report->format = kReportSuperFloppy;
      AddVolume(report, 0, 0, -1);
      break;
    case kFoundAtHdd: ReadAt(drive, report); break;
    case kFoundNsr: ReadNsr(drive, report); break;
    default: DescribeMixed(existing, report); break;
  }
  ReadVolumes(drive, report);
  if (report->format == kReportSuperFloppy) report->regions[0] = ReportExtent{0, report->volumes[0].blocks};
}
