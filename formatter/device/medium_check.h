// What a unit's medium type and block length say before anything is done with it: usable,
// refused (with the message that says why), or usable only after the unit's own low-level
// format. The unit list and a batch run judge a chosen unit alike.
#pragma once
#include <cstdint>

enum MediumVerdict { kMediumRefused, kMediumAccepted, kMediumNeedsLowLevel };

struct MediumCheck {
  MediumVerdict verdict;
  uint16_t message;  // shown before the verdict takes effect; kNoMediumMessage for none
};
constexpr uint16_t kNoMediumMessage = 0xFFFF;

// `type` as the medium information reports it (bit 15 write-protected), `blockLength` in bytes.
MediumCheck CheckMedium(uint16_t type, uint32_t blockLength);
