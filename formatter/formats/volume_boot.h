// The boot program that BuildFatVolume puts at 0x3E of every boot sector it writes (the
// jump at offset 0 leads there): a PC started from such a volume is told that the disk holds
// no system and, after a key, goes on to the next boot device. CopyBootCode replaces it with
// the boot drive's own code.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kVolumeBootProgramSize = 116;

extern const uint8_t VolumeBootProgram[kVolumeBootProgramSize];
