// Asking before a new partition layout erases a medium that holds something.
#include "formatter/formats/erase_question.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/nsr_layout.h"

namespace {
// Reads `block` into `buffer` and sets *holds when it is not all zero (a medium shorter than
// the block holds nothing there). Result 0 or 0xF002.
uint16_t Probe(uint16_t drive, uint32_t block, uint8_t* buffer, bool* holds) {
  if (block >= CurrentUnit.blockCount) return kStatusOk;
  uint16_t status = ReadOneBlock(drive, block, buffer);
  if (status == kStatusOk && !BlockIsZero(buffer, CurrentUnit.blockLength)) *holds = true;
  return status;
}
}  // namespace

uint16_t MediumHoldsData(uint16_t drive, bool* holds) {
  uint32_t length = CurrentUnit.blockLength;
  uint8_t* buffer = HeapAllocate(length);
  if (buffer == nullptr) return kStatusNoMemory;
  *holds = false;
  uint32_t first = kNsrRecognitionByte / length;
  uint32_t end = first + kNsrRecognitionPlaces * kNsrDescriptorBytes / length;
  uint16_t status = Probe(drive, 0, buffer, holds);
  if (status == kStatusOk && !*holds) status = Probe(drive, 1, buffer, holds);
  for (uint32_t block = first; block < end && status == kStatusOk && !*holds; ++block) {
    status = Probe(drive, block, buffer, holds);
  }
  HeapRelease(buffer);
  return status;
}

uint16_t ConfirmNewLayout(uint16_t drive, uint16_t existing, uint16_t formatType) {
  if (existing == formatType) return kStatusOk;
  // Any detection bit is something on the medium, also the values that name no format.
  if (existing == 0) {
    bool holds = false;
    uint16_t status = MediumHoldsData(drive, &holds);
    if (status != kStatusOk) return status;
    if (!holds) return kStatusOk;
  }
  if (!FormatUiInUse().confirm(kQuestionFormat, drive)) return kFlowLeftAtFirstQuestion;
  return kStatusOk;
}
