// The boot program of the FAT volumes this program makes: it stands at offset 0x3E of every
// boot sector BuildFatVolume writes. Its source is volume_boot.asm beside this file; these
// are the bytes nasm makes of it (a test assembles the source and compares), each
// instruction with its offset in the sector and its source line.
#include "formatter/formats/volume_boot.h"

#include "pc/bytes/fat_boot_sector.h"

constexpr uint8_t VolumeBootProgram[kVolumeBootProgramSize] = {
    0xFA,                            // 03E start: cli
    0x31, 0xC0,                      // 03F xor ax, ax
    0x8E, 0xD8,                      // 041 mov ds, ax
    0x8E, 0xC0,                      // 043 mov es, ax
    0x8E, 0xD0,                      // 045 mov ss, ax
    0xBC, 0x00, 0x7C,                // 047 mov sp, 0x7C00
    0xFB,                            // 04A sti
    0xFC,                            // 04B cld
    0xBE, 0x68, 0x7C,                // 04C mov si, message
    0xAC,                            // 04F next: lodsb
    0x84, 0xC0,                      // 050 test al, al
    0x74, 0x09,                      // 052 jz wait_key
    0xB4, 0x0E,                      // 054 mov ah, 0x0E
    0xBB, 0x07, 0x00,                // 056 mov bx, 0x0007
    0xCD, 0x10,                      // 059 int 0x10
    0xEB, 0xF2,                      // 05B jmp short next
    0x30, 0xE4,                      // 05D wait_key: xor ah, ah
    0xCD, 0x16,                      // 05F int 0x16
    0xCD, 0x18,                      // 061 int 0x18
    0xCD, 0x19,                      // 063 int 0x19
    0xF4,                            // 065 halt: hlt
    0xEB, 0xFD,                      // 066 jmp short halt
    // 068 message: "This is not a system disk. Press any key to start the next boot device.", 13, 10, 0
    0x54, 0x68, 0x69, 0x73, 0x20, 0x69, 0x73, 0x20, 0x6E, 0x6F, 0x74, 0x20,
    0x61, 0x20, 0x73, 0x79, 0x73, 0x74, 0x65, 0x6D, 0x20, 0x64, 0x69, 0x73,
    0x6B, 0x2E, 0x20, 0x50, 0x72, 0x65, 0x73, 0x73, 0x20, 0x61, 0x6E, 0x79,
    0x20, 0x6B, 0x65, 0x79, 0x20, 0x74, 0x6F, 0x20, 0x73, 0x74, 0x61, 0x72,
    0x74, 0x20, 0x74, 0x68, 0x65, 0x20, 0x6E, 0x65, 0x78, 0x74, 0x20, 0x62,
    0x6F, 0x6F, 0x74, 0x20, 0x64, 0x65, 0x76, 0x69, 0x63, 0x65, 0x2E, 0x0D,
    0x0A, 0x00,
};

namespace {
constexpr size_t kMessageOffset = 0x68 - kFatBootCode;  // where "mov si, message" points
constexpr const char kMessage[] = "This is not a system disk. Press any key to start the next boot device.\r\n";

constexpr bool MessageAtItsPlace() {
  for (size_t i = 0; i < sizeof kMessage; ++i)
    if (VolumeBootProgram[kMessageOffset + i] != static_cast<uint8_t>(kMessage[i])) return false;
  return true;
}
static_assert(kMessageOffset + sizeof kMessage == kVolumeBootProgramSize, "the text, with its NUL, ends the program");
static_assert(MessageAtItsPlace());
static_assert(VolumeBootProgram[0x0F] == 0x68 && VolumeBootProgram[0x10] == 0x7C, "mov si points at the text");
static_assert(kFatBootCode + kVolumeBootProgramSize <= kFatBootMagic, "the program fits the code area");
}  // namespace
