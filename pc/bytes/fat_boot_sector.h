// The FAT12/FAT16 boot sector: the one definition of its record, shared by the formatter's
// volume builder and the stand-in PC's built-in boot drive. The sector is a byte array; the
// fields sit at the named offsets below and are read and written through le_bytes.h. Its
// parameter block travels as FatBootFields, so no caller fills the sector at bare offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/bytes/le_bytes.h"

// Offsets from the start of the sector, with the size of each field.
constexpr size_t kFatBootJump = 0x00;              // 3: a short jump and a NOP
constexpr size_t kFatBootOemName = 0x03;           // 8
constexpr size_t kFatBootBytesPerSector = 0x0B;    // 2
constexpr size_t kFatBootSectorsPerCluster = 0x0D; // 1
constexpr size_t kFatBootReservedSectors = 0x0E;   // 2
constexpr size_t kFatBootFatCount = 0x10;          // 1
constexpr size_t kFatBootRootEntries = 0x11;       // 2
constexpr size_t kFatBootTotalSectors16 = 0x13;    // 2: 0 when the 32-bit field holds the size
constexpr size_t kFatBootMedia = 0x15;             // 1
constexpr size_t kFatBootSectorsPerFat = 0x16;     // 2
constexpr size_t kFatBootSectorsPerTrack = 0x18;   // 2
constexpr size_t kFatBootHeads = 0x1A;             // 2
constexpr size_t kFatBootHiddenSectors = 0x1C;     // 4: absolute sector of this boot sector
constexpr size_t kFatBootTotalSectors32 = 0x20;    // 4
constexpr size_t kFatBootDriveNumber = 0x24;       // 1
constexpr size_t kFatBootReserved = 0x25;          // 1
constexpr size_t kFatBootSignature = 0x26;         // 1: 0x29 when serial, label and type follow
constexpr size_t kFatBootSerial = 0x27;            // 4
constexpr size_t kFatBootLabel = 0x2B;             // 11
constexpr size_t kFatBootFileSystemType = 0x36;    // 8: "FAT12   " or "FAT16   "
constexpr size_t kFatBootCode = 0x3E;              // 448: the boot program
constexpr size_t kFatBootMagic = 0x1FE;            // 2: 0x55 0xAA
constexpr size_t kFatBootSectorSize = 0x200;

constexpr size_t kFatBootJumpSize = 3;
constexpr size_t kFatBootOemNameSize = 8;
constexpr size_t kFatBootLabelSize = 11;
constexpr size_t kFatBootFileSystemTypeSize = 8;

// The label field of a volume made without a label, as DOS's FORMAT and mkfs.fat leave it
// (fsck.fat takes 11 blanks there for a broken label). Readers take it and 11 blanks alike
// for no label.
constexpr char kFatBootNoLabel[] = "NO NAME    ";
static_assert(sizeof kFatBootNoLabel == kFatBootLabelSize + 1);

// Whether the 11 bytes of a label field say the volume has no label.
inline bool FatBootLabelIsNone(const uint8_t* field) {
  if (std::memcmp(field, kFatBootNoLabel, kFatBootLabelSize) == 0) return true;
  for (size_t i = 0; i < kFatBootLabelSize; ++i) {
    if (field[i] != ' ') return false;
  }
  return true;
}
constexpr size_t kFatBootCodeSize = 448;

static_assert(kFatBootJump + kFatBootJumpSize == kFatBootOemName);
static_assert(kFatBootOemName + kFatBootOemNameSize == kFatBootBytesPerSector);
static_assert(kFatBootBytesPerSector + 2 == kFatBootSectorsPerCluster);
static_assert(kFatBootSectorsPerCluster + 1 == kFatBootReservedSectors);
static_assert(kFatBootReservedSectors + 2 == kFatBootFatCount);
static_assert(kFatBootFatCount + 1 == kFatBootRootEntries);
static_assert(kFatBootRootEntries + 2 == kFatBootTotalSectors16);
static_assert(kFatBootTotalSectors16 + 2 == kFatBootMedia);
static_assert(kFatBootMedia + 1 == kFatBootSectorsPerFat);
static_assert(kFatBootSectorsPerFat + 2 == kFatBootSectorsPerTrack);
static_assert(kFatBootSectorsPerTrack + 2 == kFatBootHeads);
static_assert(kFatBootHeads + 2 == kFatBootHiddenSectors);
static_assert(kFatBootHiddenSectors + 4 == kFatBootTotalSectors32);
static_assert(kFatBootTotalSectors32 + 4 == kFatBootDriveNumber);
static_assert(kFatBootDriveNumber + 1 == kFatBootReserved);
static_assert(kFatBootReserved + 1 == kFatBootSignature);
static_assert(kFatBootSignature + 1 == kFatBootSerial);
static_assert(kFatBootSerial + 4 == kFatBootLabel);
static_assert(kFatBootLabel + kFatBootLabelSize == kFatBootFileSystemType);
static_assert(kFatBootFileSystemType + kFatBootFileSystemTypeSize == kFatBootCode);
static_assert(kFatBootCode + kFatBootCodeSize == kFatBootMagic);
static_assert(kFatBootMagic + 2 == kFatBootSectorSize);

constexpr uint8_t kFatExtendedSignature = 0x29;
constexpr uint8_t kFatMagic0 = 0x55;
constexpr uint8_t kFatMagic1 = 0xAA;

// The parameter block and the fields after it, everything of the sector but its code.
struct FatBootFields {
  uint8_t jump[kFatBootJumpSize];
  char oemName[kFatBootOemNameSize];
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint16_t reservedSectors;
  uint8_t fatCount;
  uint16_t rootEntries;
  uint16_t totalSectors16;
  uint8_t media;
  uint16_t sectorsPerFat;
  uint16_t sectorsPerTrack;
  uint16_t heads;
  uint32_t hiddenSectors;
  uint32_t totalSectors32;
  uint8_t driveNumber;
  uint8_t reserved;
  uint8_t signature;
  uint32_t serial;
  char label[kFatBootLabelSize];
  char fileSystemType[kFatBootFileSystemTypeSize];
};

// Writes every field from offset 0 to 0x3D and the signature at 0x1FE; the code area and
// anything past the first 512 bytes stay as they are.
inline void WriteFatBootFields(uint8_t* sector, const FatBootFields& f) {
  std::memcpy(sector + kFatBootJump, f.jump, kFatBootJumpSize);
  std::memcpy(sector + kFatBootOemName, f.oemName, kFatBootOemNameSize);
  WriteLe16(sector + kFatBootBytesPerSector, f.bytesPerSector);
  sector[kFatBootSectorsPerCluster] = f.sectorsPerCluster;
  WriteLe16(sector + kFatBootReservedSectors, f.reservedSectors);
  sector[kFatBootFatCount] = f.fatCount;
  WriteLe16(sector + kFatBootRootEntries, f.rootEntries);
  WriteLe16(sector + kFatBootTotalSectors16, f.totalSectors16);
  sector[kFatBootMedia] = f.media;
  WriteLe16(sector + kFatBootSectorsPerFat, f.sectorsPerFat);
  WriteLe16(sector + kFatBootSectorsPerTrack, f.sectorsPerTrack);
  WriteLe16(sector + kFatBootHeads, f.heads);
  WriteLe32(sector + kFatBootHiddenSectors, f.hiddenSectors);
  WriteLe32(sector + kFatBootTotalSectors32, f.totalSectors32);
  sector[kFatBootDriveNumber] = f.driveNumber;
  sector[kFatBootReserved] = f.reserved;
  sector[kFatBootSignature] = f.signature;
  WriteLe32(sector + kFatBootSerial, f.serial);
  std::memcpy(sector + kFatBootLabel, f.label, kFatBootLabelSize);
  std::memcpy(sector + kFatBootFileSystemType, f.fileSystemType, kFatBootFileSystemTypeSize);
  sector[kFatBootMagic] = kFatMagic0;
  sector[kFatBootMagic + 1] = kFatMagic1;
}

inline FatBootFields ReadFatBootFields(const uint8_t* sector) {
  FatBootFields f{};
  std::memcpy(f.jump, sector + kFatBootJump, kFatBootJumpSize);
  std::memcpy(f.oemName, sector + kFatBootOemName, kFatBootOemNameSize);
  f.bytesPerSector = ReadLe16(sector + kFatBootBytesPerSector);
  f.sectorsPerCluster = sector[kFatBootSectorsPerCluster];
  f.reservedSectors = ReadLe16(sector + kFatBootReservedSectors);
  f.fatCount = sector[kFatBootFatCount];
  f.rootEntries = ReadLe16(sector + kFatBootRootEntries);
  f.totalSectors16 = ReadLe16(sector + kFatBootTotalSectors16);
  f.media = sector[kFatBootMedia];
  f.sectorsPerFat = ReadLe16(sector + kFatBootSectorsPerFat);
  f.sectorsPerTrack = ReadLe16(sector + kFatBootSectorsPerTrack);
  f.heads = ReadLe16(sector + kFatBootHeads);
  f.hiddenSectors = ReadLe32(sector + kFatBootHiddenSectors);
  f.totalSectors32 = ReadLe32(sector + kFatBootTotalSectors32);
  f.driveNumber = sector[kFatBootDriveNumber];
  f.reserved = sector[kFatBootReserved];
  f.signature = sector[kFatBootSignature];
  f.serial = ReadLe32(sector + kFatBootSerial);
  std::memcpy(f.label, sector + kFatBootLabel, kFatBootLabelSize);
  std::memcpy(f.fileSystemType, sector + kFatBootFileSystemType, kFatBootFileSystemTypeSize);
  return f;
}

// True when the sector carries the extended parameter block of FAT12 or FAT16 (0x29 and
// the type text), the block that boot code written for those file systems reads.
inline bool HasFat1216Parameters(const uint8_t* sector) {
  return sector[kFatBootSignature] == kFatExtendedSignature &&
         (std::memcmp(sector + kFatBootFileSystemType, "FAT12", 5) == 0 ||
          std::memcmp(sector + kFatBootFileSystemType, "FAT16", 5) == 0);
}
