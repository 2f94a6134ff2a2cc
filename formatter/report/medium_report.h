// A report of what a medium holds, read through the driver requests with the formatter's own
// detection and readers (the partition tables, the NSR volume, the FAT boot sector) and
// nothing else: the block length and count, the format found, and each FAT volume with its
// place, label, FAT type, clusters, free space and serial. It reads only and draws nothing;
// report_output.h turns it into text for people or JSON for scripts.
#pragma once
#include <cstdint>

#include "formatter/formats/medium_signatures.h"
#include "formatter/device/requests.h"

constexpr int kReportVolumePlaces = 10;  // both partitioned formats hold at most ten
constexpr int kReportTextSize = 160;

// A partition's problem when its boot sector place is a zero block: a format cut short left
// the partition without its volume.
constexpr char kReportNoVolume[] = "no volume: an interrupted format";

enum ReportFormat : uint8_t {
  kReportNone,         // nothing on the medium: blocks 0 and 1 are zero, no NSR volume
  kReportSuperFloppy,
  kReportAtHdd,
  kReportNsr,
  kReportForeign,      // something the readers do not take; `problem` says what
  kReportUnreadable,   // the medium could not be read; `problem` says why
};

// One FAT volume, or the partition that should hold one.
struct ReportVolume {
  uint32_t start;        // first block of the volume (its boot sector)
  uint32_t blocks;
  int16_t partition;     // AT: the number sfdisk gives (1-4 primary, 5 on logical); NSR:
                         // the partition number; -1 for a Super Floppy
  uint8_t systemType;    // AT: the partition entry's type; 0 otherwise
  bool fat;              // a FAT boot sector was found and its FAT read
  uint16_t fatBits;      // 12, 16 or 32, as fsck.fat and the kernel decide (fat_figures.cpp)
  char label[12];        // the boot sector's label, trailing blanks dropped
  uint32_t clusterBytes;
  uint32_t clusters;
  uint32_t freeClusters; // FAT entries of value 0, as fsck.fat and mtools count them
  bool hasSerial;        // the boot sector carries the extended signature
  uint32_t serial;
  char problem[kReportTextSize];  // why there are no FAT figures; empty when fat
  bool readFailed;       // the boot sector or the FAT could not be read, or the volume
                         // cannot be read whole (it claims blocks it lacks, or sectors of
                         // a length this program does not treat)
  // Where the boot sector puts the FATs and the root directory, in blocks from `start`
  // (sectors are blocks here), known when `geometry` even if the FAT itself could not be
  // read: what a medium check places its unreadable blocks by.
  bool geometry;
  uint32_t reservedSectors;
  uint8_t fatCount;
  uint32_t fatSectors;
  uint32_t rootSectors;
  uint32_t sectorsPerCluster;
};

// A stretch of the medium for the layout picture.
struct ReportExtent {
  uint32_t start;
  uint32_t blocks;
};

struct MediumReport {
  char letter;              // the unit's first drive letter
  const char* path;         // what serves it, as given
  uint32_t blockLength;
  uint32_t blockCount;
  ReportFormat format;
  char problem[kReportTextSize];
  ReportVolume volumes[kReportVolumePlaces];
  uint16_t volumeCount;
  ReportExtent freeSpace[kReportVolumePlaces + 1];  // free as the layout's reader sees it
  uint16_t freeCount;
  // The partitions' regions for the picture (AT: from the table sector on).
  ReportExtent regions[kReportVolumePlaces];
  // What libblkid finds on the medium (the driver stand-in's probe): every signature, and a
  // partition table's entries; `probed` false when the driver could not tell.
  MediumSignatures found;
  DefectCounts defects;  // a drive's defect lists (none asked of an image)
};

// Reads the medium of DOS drive `drive` (1 = A:) into *report. The drive's unit must be
// served; nothing is written and nothing shown.
void ReadMediumReport(uint16_t drive, const char* path, MediumReport* report);

// Megabytes of `blocks` blocks of `blockLength` bytes, rounded down, as the screens count.
uint32_t ReportMegabytes(uint32_t blocks, uint32_t blockLength);

// Where a volume begins, in bytes from the start of the medium: its start block times the
// block length, the figure that mdir -i IMAGE@@OFFSET and mount -o loop,offset= take.
uint64_t ReportVolumeOffset(const MediumReport& report, const ReportVolume& volume);
