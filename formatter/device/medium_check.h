// What the medium information of a chosen unit says: whether the formatter can work on its
// medium, must have the unit low-level format it first, or refuses it, and the message that
// says so. Whatever picks the unit (the unit list, a batch argument) applies the same checks.
#pragma once
#include <cstdint>

enum MediumVerdict : uint8_t { kMediumRefused, kMediumAccepted, kMediumNeedsLowLevel };

constexpr uint16_t kMediumNoMessage = 0xFFFF;

struct MediumCheck {
  MediumVerdict verdict;
  uint16_t message;  // shown before the verdict takes effect; kMediumNoMessage for none
};

// The verdict on a medium of type code `type` (request 7: bit 15 write protected, 1 and 4
// usable, 0x81 and 0x84 need a low-level format, 2 cannot be formatted, 0xFF not ready) and
// `blockLength` bytes per block (512, 1024 or 2048 are usable).
MediumCheck CheckMedium(uint16_t type, uint32_t blockLength);
