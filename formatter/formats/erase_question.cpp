// Asking before a new partition layout erases a medium that holds something.
#include "formatter/formats/erase_question.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/medium_signatures.h"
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

// Any byte of blocks 0 and 1 or of the recognition area that is not zero: what the
// formatter itself can see without libblkid, also when the driver cannot probe.
uint16_t FirstBlocksHoldData(uint16_t drive, bool* holds) {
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
}  // namespace

uint16_t ReadMediumContents(uint16_t drive, uint16_t existing, MediumContents* contents) {
  std::memset(contents, 0, sizeof *contents);
  MediumSignatures found;
  uint16_t status = ReadMediumSignatures(drive, &found);
  if (status != kStatusOk) return status;
  FoundWords(found, contents->words, sizeof contents->words);
  // Any detection bit is something on the medium, also the values that name no format.
  const bool marked = existing != 0 || FoundAnything(found);
  contents->holds = marked;
  if (!contents->holds) status = FirstBlocksHoldData(drive, &contents->holds);
  // Plain data with no signature is no sign of a length either way; a table or a volume
  // laid out at one length is overwritten across at the other.
  contents->lengthUnsure = found.lengthUnsure && marked;
  return status;
}

uint16_t CheckBlockLengthKnown(uint16_t drive, uint16_t existing) {
  MediumSignatures found;
  uint16_t status = ReadMediumSignatures(drive, &found);
  if (status != kStatusOk) return status;
  return found.lengthUnsure && (existing != 0 || FoundAnything(found)) ? kStatusBlockLengthUnsure : kStatusOk;
}

uint16_t ConfirmNewLayout(uint16_t drive, uint16_t existing, uint16_t formatType) {
  MediumContents contents;
  // The re-edit reads no blocks: only the probe, for the block length.
  uint16_t status = ReadMediumContents(drive, existing == formatType ? formatType : existing, &contents);
  if (status != kStatusOk) return status;
  if (contents.lengthUnsure) return kStatusBlockLengthUnsure;
  if (existing == formatType || !contents.holds) return kStatusOk;
  if (!FormatUiInUse().confirm(FormatUiInUse().context, kQuestionFormat, drive)) return kFlowLeftAtFirstQuestion;
  return kStatusOk;
}
