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
  uint32_t length = CurrentUnit.blockLength;
  // The buffer holds one block of any length the unit selection lets through.
  uint8_t* buffer = HeapAllocate(length > kNsrDescriptorBytes ? length : kNsrDescriptorBytes);
  if (buffer == nullptr) return kStatusNoMemory;
  std::memset(buffer, 0, length > kNsrDescriptorBytes ? length : kNsrDescriptorBytes);
  uint32_t first = kNsrRecognitionByte / length;
  uint32_t perPlace = kNsrDescriptorBytes / length;
  uint16_t status = kStatusOk;
  for (uint32_t block = first; block < first + kNsrRecognitionPlaces * perPlace && status == kStatusOk; ++block) {
    status = WriteOneBlock(drive, block, buffer);
  }
  if (status == kStatusOk) status = WriteOneBlock(drive, kNsrAnchorBlock, buffer);
  HeapRelease(buffer);
  return status;
}
