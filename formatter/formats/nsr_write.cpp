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

// The most blocks a gathered run holds: the first anchor, the primary and unallocated space
// descriptors, a partition descriptor per row and the terminator follow one another (the
// three recognition descriptors take at most twelve blocks, at 512 bytes).
constexpr uint32_t kGatherBlocks = 4 + kPartitionRows;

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

// The place of the one block at `block` in the gathered run, zeroed.
uint16_t Place(BlockGather* gather, uint32_t block, uint8_t** place) { return GatherBlocks(gather, block, 1, place); }

// The recognition sequence, the first anchor and the primary descriptor of a new volume; the
// sequence goes on in the same run (WriteMainSequence), and the second anchor comes after it.
//
// A power cut leaves no NSR volume until the whole of it is written: the recognition
// sequence goes first in a run of its own, and the anchor and the main sequence it points to
// follow together in one request, then the second anchor. Neither our detection nor other
// systems take the recognition sequence alone, or an anchor without it, for a volume.
uint16_t WriteVolumeHead(BlockGather* gather, const RecordingTime& now) {
  const uint32_t blockLength = CurrentUnit.blockLength;
  const uint32_t blockCount = CurrentUnit.blockCount;
  uint16_t status = kStatusOk;

  // A recognition descriptor is 2048 bytes whatever the block length; the three follow one
  // another.
  const uint32_t first = kNsrRecognitionByte / blockLength;
  const uint32_t blocksEach = VolumeStructureRecord::kSize / blockLength;
  uint8_t* place = nullptr;
  for (uint32_t i = 0; i < 3; ++i) {
    status = GatherBlocks(gather, first + i * blocksEach, blocksEach, &place);
    if (status != kStatusOk) return status;
    BuildVolumeStructure(place, kNsrRecognitionSequence[i]);
  }
  StepProgress();

  // The reserve sequence extent starts right after the partition space, between it and the
  // second anchor, as the main one lies after the first anchor. Nothing is written there.
  status = Place(gather, kNsrAnchorBlock, &place);
  if (status != kStatusOk) return status;
  const uint32_t sequenceBytes = kNsrSequenceBlocks * blockLength;
  BuildAnchor(place, kNsrAnchorBlock, sequenceBytes, kNsrMainSequenceBlock, sequenceBytes,
              blockCount - kNsrEndReserve);
  StepProgress();

  status = Place(gather, kNsrMainSequenceBlock, &place);
  if (status != kStatusOk) return status;
  BuildPrimary(place, kNsrMainSequenceBlock, now);
  StepProgress();
  return kStatusOk;
}

// The second anchor: the first one with its own location (and so its own checksum).
uint16_t WriteSecondAnchor(BlockGather* gather) {
  const uint32_t blockLength = CurrentUnit.blockLength;
  const uint32_t blockCount = CurrentUnit.blockCount;
  const uint32_t secondAnchor = NsrSecondAnchorBlock(blockCount);
  uint8_t* place = nullptr;
  uint16_t status = Place(gather, secondAnchor, &place);
  if (status != kStatusOk) return status;
  const uint32_t sequenceBytes = kNsrSequenceBlocks * blockLength;
  BuildAnchor(place, secondAnchor, sequenceBytes, kNsrMainSequenceBlock, sequenceBytes, blockCount - kNsrEndReserve);
  return FlushBlockGather(gather);
}

// Before the volume's marks and sequence: a new volume's block 0 zeroed (a boot sector or
// table of before gone) and synced, so that the next writes never damage a layout that still
// shows; then each new partition's boot sector place zeroed, so that no volume of before
// shows in a new partition once the sequence leads there, and synced.
uint16_t ClearBeforeSequence(uint16_t drive, uint16_t existing) {
  uint16_t status = kStatusOk;
  if (existing != kFormatNsr) {
    status = ClearFirstBlock(drive);
    if (status == kStatusOk) status = SyncMedium(drive);
    if (status != kStatusOk) return status;
    StepProgress();
  }
  bool cleared = false;
  for (uint16_t row = 0; row < kPartitionRows && status == kStatusOk; ++row) {
    const PartitionInfo& partition = partitions[row];
    if (partition.number == -1 || partition.isNew != 1) continue;
    status = WriteZeroBlock(drive, partition.start);
    cleared = true;
  }
  return status == kStatusOk && cleared ? SyncMedium(drive) : status;
}

const uint8_t* KeptPartition(uint16_t number) {
  for (uint16_t p = 0; p < nsrPartitionCount; ++p) {
    const uint8_t* kept = nsrPartitions[p];
    if (ReadLe16(kept + PartitionRecord::kNumber - PartitionRecord::kKeptFirst) == number) return kept;
  }
  return nullptr;
}

// The unallocated space descriptor, a partition descriptor per row in use, the terminator,
// gathered into runs of neighbouring blocks (a row whose kept descriptor is missing leaves
// its block unwritten, and the run starts again after it) and written by the end.
uint16_t WriteMainSequence(BlockGather* gather) {
  uint8_t* place = nullptr;
  uint16_t status = Place(gather, kNsrUnallocatedBlock, &place);
  if (status != kStatusOk) return status;
  BuildUnallocatedSpace(place, kNsrUnallocatedBlock, freeExtents, freeCount, CurrentUnit.blockLength);
  StepProgress();

  uint32_t location = kNsrFirstPartitionBlock;
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& partition = partitions[row];
    if (partition.number == -1) continue;
    const uint8_t* kept = partition.isNew == 1 ? nullptr : KeptPartition(row);
    if (partition.isNew == 1 || kept != nullptr) {
      status = Place(gather, location, &place);
      if (status != kStatusOk) return status;
      if (kept == nullptr) {
        BuildNewPartition(place, location, row, partition.start, partition.size);
      } else {
        BuildKeptPartition(place, location, row, kept);
      }
    }
    ++location;
    StepProgress();
  }

  status = Place(gather, location, &place);
  if (status != kStatusOk) return status;
  BuildTerminating(place, location);
  StepProgress();
  return FlushBlockGather(gather);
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

uint16_t ClearFirstBlock(uint16_t drive) { return WriteZeroBlock(drive, 0); }

uint16_t WriteNsrVolume(uint16_t drive, uint16_t existing) {
  // The clock is read before anything is written: a volume left with anchors but no
  // sequence would still be recognised as NSR.
  RecordingTime now{};
  if (existing != kFormatNsr && !LocalRecordingTime(&now)) return kStatusUnknown;
  BlockGather gather;
  uint16_t status = OpenBlockGather(&gather, drive, kGatherBlocks);
  if (status != kStatusOk) {
    CloseBlockGather(&gather);
    return status;
  }
  StepProgress();
  status = ClearBeforeSequence(drive, existing);
  if (status == kStatusOk && existing != kFormatNsr) status = WriteVolumeHead(&gather, now);
  if (status == kStatusOk) status = WriteMainSequence(&gather);
  if (status == kStatusOk && existing != kFormatNsr) status = WriteSecondAnchor(&gather);
  CloseBlockGather(&gather);
  return status;
}
