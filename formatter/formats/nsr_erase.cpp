// Erasing an NSR volume's marks, so that a medium formatted otherwise is no longer taken for
// an NSR volume by detection or by other systems.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/nsr_layout.h"
#include "formatter/formats/nsr_volume.h"

uint16_t EraseNsrRecognition(uint16_t drive) {
  const uint32_t length = CurrentUnit.blockLength;
  // The eight places follow one another: one zero run over all of them, from a buffer that
  // also holds one block of any length the unit selection lets through (for the anchor).
  const uint32_t first = kNsrRecognitionByte / length;
  const uint32_t blocks = kNsrRecognitionPlaces * (kNsrDescriptorBytes / length);
  const size_t bytes = blocks > 0 ? size_t{blocks} * length : length;
  uint8_t* buffer = HeapAllocate(bytes);
  if (buffer == nullptr) return kStatusNoMemory;
  std::memset(buffer, 0, bytes);
  // Without its recognition sequence no reader takes the medium for an NSR volume, so that
  // goes first and is synced: a power cut then never leaves the volume recognised but with
  // its anchors partly gone.
  uint16_t status = WriteBlockRun(drive, first, blocks, buffer);
  if (status == kStatusOk) status = SyncMedium(drive);
  if (status == kStatusOk) status = WriteOneBlock(drive, kNsrAnchorBlock, buffer);
  HeapRelease(buffer);
  return status;
}
