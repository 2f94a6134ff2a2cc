// The verdict on a unit's medium from its type code and block length.
#include "formatter/device/medium_check.h"

#include "formatter/core/message_texts.h"

MediumCheck CheckMedium(uint16_t type, uint32_t blockLength) {
  if (type & 0x8000) return {kMediumRefused, kMessageWriteProtected};
  switch (type) {
    case 1:
    case 4:
      if (blockLength != 512 && blockLength != 1024 && blockLength != 2048) {
        return {kMediumRefused, kMessageBlockLength};
      }
      return {kMediumAccepted, kNoMediumMessage};
    // The block length of a medium that is to be low-level formatted is whatever the
    // unit makes of it afterwards, so it is not checked here.
    case 0x81:
    case 0x84: return {kMediumNeedsLowLevel, kMessageNeedsLowLevelFormat};
    case 2: return {kMediumRefused, kMessageCannotFormat};
    case 0xFF: return {kMediumRefused, kMessageNotReady};
    default: return {kMediumRefused, kMessageOutOfSpecification};
  }
}
