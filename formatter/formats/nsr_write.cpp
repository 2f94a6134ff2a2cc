// Writing the NSR volume structure that the partition and free-extent lists describe, and
// the lists of a new layout.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/dos_services.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/nsr_volume.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr size_t kBufferBytes = 2048;

// A recognition descriptor is 2048 bytes whatever the block length: one request writes
// the blocks it fills.
uint16_t WriteRecognitionDescriptor(uint16_t drive, uint32_t block, uint16_t count, uint8_t* buffer) {
  uint16_t transferred = 0;
  if (WriteBlocks(drive, block, count, buffer, CurrentUnit.blockLength, &transferred) != 0) return kStatusWriteError;
  return kStatusOk;
}

bool IsCalendarTime(const RecordingTime& t) {
  return t.year >= 1980 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
         t.hour < 24 && t.minute < 60 && t.second < 60;
}

// The computer's local date and time; false when it has none. DOS gives the date and the
// time in two calls: when the date changes between them (midnight), the time is read again
// so that both belong to the same day.
bool LocalRecordingTime(RecordingTime* time) {
  GetDate(&time->year, &time->month, &time->day);
  GetTime(&time->hour, &time->minute, &time->second);
  RecordingTime again = *time;
  GetDate(&again.year, &again.month, &again.day);
  if (again.year != time->year || again.month != time->month || again.day != time->day) {
    *time = again;
    GetTime(&time->hour, &time->minute, &time->second);
  }
  return IsCalendarTime(*time);
}

// Block 0, the recognition sequence, both anchors and the primary descriptor of a new volume.
uint16_t WriteVolumeHead(uint16_t drive, uint8_t* buffer) {
  const uint32_t blockLength = CurrentUnit.blockLength;
  const uint32_t blockCount = CurrentUnit.blockCount;
  // The clock is read before anything is written: a volume left with anchors but no
  // sequence would still be recognised as NSR.
  RecordingTime now{};
  if (!LocalRecordingTime(&now)) return kStatusUnknown;
  uint16_t status = ClearFirstBlock(drive);
  if (status != kStatusOk) return status;
  StepProgress();

  const uint32_t first = kNsrRecognitionByte / blockLength;
  const uint16_t blocksEach = static_cast<uint16_t>(VolumeStructureRecord::kSize / blockLength);
  for (uint32_t i = 0; i < 3; ++i) {
    std::memset(buffer, 0, kBufferBytes);
    BuildVolumeStructure(buffer, kNsrRecognitionSequence[i]);
    status = WriteRecognitionDescriptor(drive, first + i * blocksEach, blocksEach, buffer);
    if (status != kStatusOk) return status;
  }
  StepProgress();

  // The reserve sequence extent starts right after the partition space, between it and the
  // second anchor, as the main one lies after the first anchor. Nothing is written there.
  std::memset(buffer, 0, kBufferBytes);
  const uint32_t sequenceBytes = kNsrSequenceBlocks * blockLength;
  BuildAnchor(buffer, kNsrAnchorBlock, sequenceBytes, kNsrMainSequenceBlock, sequenceBytes,
              blockCount - kNsrEndReserve);
  if (WriteOneBlock(drive, kNsrAnchorBlock, buffer) != kStatusOk) return kStatusWriteError;
  const uint32_t secondAnchor = NsrSecondAnchorBlock(blockCount);
  SetTagLocation(buffer, secondAnchor);
  if (WriteOneBlock(drive, secondAnchor, buffer) != kStatusOk) return kStatusWriteError;
  StepProgress();

  std::memset(buffer, 0, kBufferBytes);
  BuildPrimary(buffer, kNsrMainSequenceBlock, now);
  if (WriteOneBlock(drive, kNsrMainSequenceBlock, buffer) != kStatusOk) return kStatusWriteError;
  StepProgress();
  return kStatusOk;
}

const uint8_t* KeptPartition(uint16_t number) {
  for (uint16_t p = 0; p < nsrPartitionCount; ++p) {
    const uint8_t* kept = nsrPartitions[p];
    if (ReadLe16(kept + PartitionRecord::kNumber - PartitionRecord::kKeptFirst) == number) return kept;
  }
  return nullptr;
}

// The unallocated space descriptor, a partition descriptor per row in use, the terminator.
uint16_t WriteMainSequence(uint16_t drive, uint8_t* buffer) {
  std::memset(buffer, 0, kBufferBytes);
  BuildUnallocatedSpace(buffer, kNsrUnallocatedBlock, freeExtents, freeCount, CurrentUnit.blockLength);
  if (WriteOneBlock(drive, kNsrUnallocatedBlock, buffer) != kStatusOk) return kStatusWriteError;
  StepProgress();

  uint32_t location = kNsrFirstPartitionBlock;
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& partition = partitions[row];
    if (partition.number == -1) continue;
    std::memset(buffer, 0, kBufferBytes);
    const uint8_t* kept = partition.isNew == 1 ? nullptr : KeptPartition(row);
    if (partition.isNew == 1) {
      BuildNewPartition(buffer, location, row, partition.start, partition.size);
      if (WriteOneBlock(drive, location, buffer) != kStatusOk) return kStatusWriteError;
    } else if (kept != nullptr) {
      BuildKeptPartition(buffer, location, row, kept);
      if (WriteOneBlock(drive, location, buffer) != kStatusOk) return kStatusWriteError;
    }
    ++location;
    StepProgress();
  }

  std::memset(buffer, 0, kBufferBytes);
  BuildTerminating(buffer, location);
  if (WriteOneBlock(drive, location, buffer) != kStatusOk) return kStatusWriteError;
  StepProgress();
  return kStatusOk;
}
}  // namespace

uint16_t NewNsrLayout() {
  std::memset(freeExtents, 0, sizeof freeExtents);
  // NsrFormat refuses a medium below kNsrMinimumBlocks; its space would be empty.
  uint32_t blockCount = CurrentUnit.blockCount;
  uint32_t space = blockCount > kNsrMinimumBlocks ? blockCount - kNsrMinimumBlocks : 0;
  freeExtents[0] = FreeExtent{space, kNsrPartitionSpaceStart};
  freeCount = 1;
  return kStatusOk;
}

uint16_t ClearFirstBlock(uint16_t drive) {
  uint8_t* block = HeapAllocate(CurrentUnit.blockLength);
  if (block == nullptr) return kStatusNoMemory;
  std::memset(block, 0, CurrentUnit.blockLength);
  uint16_t status = WriteOneBlock(drive, 0, block);
  HeapRelease(block);
  return status;
}

uint16_t WriteNsrVolume(uint16_t drive, uint16_t existing) {
  uint8_t* buffer = HeapAllocate(kBufferBytes);
  if (buffer == nullptr) return kStatusNoMemory;
  std::memset(buffer, 0, kBufferBytes);
  StepProgress();
  uint16_t status = existing == kFormatNsr ? kStatusOk : WriteVolumeHead(drive, buffer);
  if (status == kStatusOk) status = WriteMainSequence(drive, buffer);
  HeapRelease(buffer);
  return status;
}
