// The boot drive's built-in volume: boot sector, two FATs, root directory and an empty
// data area of a 4 MB FAT12 volume on a hard disk partition.
#include "pc/dos/boot_volume.h"

#include <cstring>


namespace {
// Layout, in 512-byte sectors: the boot sector, FAT 1, FAT 2, the root directory of 512
// entries (32 sectors), then 2036 clusters of 4 sectors. 2038 FAT12 entries take 3057 bytes,
// so each FAT is 6 sectors.
constexpr uint16_t kSectorsPerFat = 6;
constexpr uint8_t kSectorsPerCluster = 4;
constexpr uint16_t kRootEntries = 512;
constexpr uint32_t kFirstFatSector = 1;
constexpr uint32_t kRootSectors = kRootEntries * 32 / 512;
static_assert((kBootVolumeSectors - 1 - 2 * kSectorsPerFat - kRootSectors) / kSectorsPerCluster < 4085,
              "the cluster count keeps the volume FAT12");
static_assert(((kBootVolumeSectors - 1 - 2 * kSectorsPerFat - kRootSectors) / kSectorsPerCluster + 2) * 3 / 2 <=
                  kSectorsPerFat * 512u,
              "each FAT holds an entry for every cluster");

// The boot code at offset 0x3E, as nasm assembles this text (a test assembles it and
// compares it with the bytes below):
// ---- boot code
//         bits 16
//         org 0x7C3E              ; the code starts at offset 0x3E of the sector at 0:7C00
// start:  cli
//         xor ax, ax
//         mov ds, ax              ; the text is addressed from segment 0, whatever CS is
//         mov es, ax
//         mov ss, ax
//         mov sp, 0x7C00
//         sti
//         cld
//         mov si, message
// next:   lodsb
//         test al, al
//         jz wait_key
//         mov ah, 0x0E            ; teletype output, page 0, light grey
//         mov bx, 0x0007
//         int 0x10
//         jmp short next
// wait_key:
//         xor ah, ah              ; wait for a key
//         int 0x16
//         int 0x19                ; then start the machine again
// halt:   hlt
//         jmp short halt
// message:
//         db "Non-system disk: there is no operating system on it.", 13, 10
//         db "Replace the disk and press any key to start again.", 13, 10, 0
// ----
const uint8_t kBootInstructions[] = {
    0xFA,                    // cli
    0x31, 0xC0,              // xor ax, ax
    0x8E, 0xD8,              // mov ds, ax
    0x8E, 0xC0,              // mov es, ax
    0x8E, 0xD0,              // mov ss, ax
    0xBC, 0x00, 0x7C,        // mov sp, 0x7C00
    0xFB,                    // sti
    0xFC,                    // cld
    0xBE, 0x66, 0x7C,        // mov si, message (0x7C3E + 40)
    0xAC,                    // next: lodsb
    0x84, 0xC0,              // test al, al
    0x74, 0x09,              // jz wait_key
    0xB4, 0x0E,              // mov ah, 0x0E
    0xBB, 0x07, 0x00,        // mov bx, 0x0007
    0xCD, 0x10,              // int 0x10
    0xEB, 0xF2,              // jmp short next
    0x30, 0xE4,              // wait_key: xor ah, ah
    0xCD, 0x16,              // int 0x16
    0xCD, 0x19,              // int 0x19
    0xF4,                    // halt: hlt
    0xEB, 0xFD,              // jmp short halt
};
const char kBootMessage[] =
    "Non-system disk: there is no operating system on it.\r\n"
    "Replace the disk and press any key to start again.\r\n";  // with its NUL
static_assert(sizeof kBootInstructions == 40, "the message follows the code at 0x7C66");
static_assert(kFatBootCode + sizeof kBootInstructions + sizeof kBootMessage <= 0x1FE, "the code fits the sector");

// A partition of a hard disk with 16 heads and 63 sectors per track, starting on the
// second track as DOS puts its first partition.
void BootSector(uint8_t* s) {
  const FatBootFields fields{
      {0xEB, 0x3C, 0x90},  // to the code at 0x3E
      {'S', 'T', 'A', 'N', 'D', 'P', 'C', ' '},
      512,
      kSectorsPerCluster,
      1,  // reserved sectors: the boot sector
      2,
      kRootEntries,
      static_cast<uint16_t>(kBootVolumeSectors),
      0xF8,
      kSectorsPerFat,
      63,
      16,
      63,  // hidden sectors
      0,
      0x80,  // the first hard disk
      0,
      kFatExtendedSignature,
      0x19900522,
      {'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '},
      {'F', 'A', 'T', '1', '2', ' ', ' ', ' '},
  };
  WriteFatBootFields(s, fields);
  std::memcpy(s + kFatBootCode, kBootInstructions, sizeof kBootInstructions);
  std::memcpy(s + kFatBootCode + sizeof kBootInstructions, kBootMessage, sizeof kBootMessage);
}
}  // namespace

bool BootVolumeSector(uint32_t sector, uint8_t* out) {
  if (sector >= kBootVolumeSectors) return false;
  std::memset(out, 0, 512);
  if (sector == 0) {
    BootSector(out);
  } else if (sector == kFirstFatSector || sector == kFirstFatSector + kSectorsPerFat) {
    // Entries 0 and 1: the media byte and an end-of-chain mark; no cluster is used.
    out[0] = 0xF8;
    out[1] = 0xFF;
    out[2] = 0xFF;
  }
  return true;
}
