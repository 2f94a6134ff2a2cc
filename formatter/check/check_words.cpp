// The words and figures the check's outputs share.
#include <cstdio>

#include "formatter/check/check_output.h"

namespace {
// Supplies the wording and arithmetic that the text, JSON and stderr outputs share, so they agree.
// Sense bytes become a named key with its codes and a hex dump, an end becomes a phrase, and the
// counters become a rate. Nothing here keeps state.
const char* SenseKeyName(uint8_t key) {
  switch (key) {
    case 0x1: return "recovered error";
    case 0x2: return "not ready";
    case 0x3: return "medium error";
    case 0x4: return "hardware error";
    case 0x5: return "illegal request";
    case 0x6: return "unit attention";
    case 0xB: return "aborted command";
    default: return "sense";
  }
}
}  // namespace

std::string CheckSenseText(const LastError& why) {
  // Shorter sense data does not reach byte 2, which both layouts below read.
  if (why.senseLength < 3) return "";
  // Fixed format keeps the key in byte 2 and ASC/ASCQ in 12/13, descriptor format in 1 to 3.
  uint8_t code = why.sense[0] & 0x7F;
  bool fixed = code == 0x70 || code == 0x71;
  uint8_t key = (fixed ? why.sense[2] : why.sense[1]) & 0x0F;
  // Fixed-format data may end before these bytes; a code that was not delivered shows as 00.
  uint8_t asc = fixed ? (why.senseLength > 12 ? why.sense[12] : 0) : why.sense[2];
  uint8_t ascq = fixed ? (why.senseLength > 13 ? why.sense[13] : 0) : why.sense[3];
  char text[160];
  int used = std::snprintf(text, sizeof text, "%s %02X/%02X/%02X (", SenseKeyName(key), key, asc, ascq);
  // snprintf returns the length it wanted, so used can pass the buffer's size; the test then stops
  // the dump, leaving it cut short but terminated.
  for (uint8_t i = 0; i < why.senseLength && used > 0 && static_cast<size_t>(used) < sizeof text; ++i) {
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), i == 0 ? "%02X" : " %02X", why.sense[i]);
  }
  return std::string(text) + ")";
}

const char* CheckEndText(CheckEnd end) {
  switch (end) {
    case kCheckDone: return "every block checked";
    case kCheckInterrupted: return "interrupted";
    case kCheckNotReady: return "the unit became not ready";
    case kCheckChanged: return "the medium was changed";
    case kCheckNoAnswer: return "the unit answers no request";
    case kCheckNoMemory: return "not enough memory";
  }
  return "";
}

uint64_t CheckBytesPerSecond(const CheckScan& scan) {
  if (scan.elapsedHundredths == 0) return 0;
  // Multiplies before dividing to keep precision: 1000 blocks of 512 bytes in 250 hundredths give
  // 204800.
  return uint64_t{scan.checked} * scan.blockLength * 100 / scan.elapsedHundredths;
}
