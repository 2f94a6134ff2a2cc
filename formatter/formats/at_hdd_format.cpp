// The AT hard-disk type flow: read or lay out the partitions, let the user edit them, write
// the tables, build a FAT volume in each new partition and make the primary one startable.
#include "formatter/formats/at_hdd_format.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "formatter/formats/stale_signatures.h"

namespace {
constexpr uint32_t kBlockCountUnknown = 0xFFFFFFFF;

// The message for a failure of the flow; after the FAT builder only no memory and a failed
// write have their own.
uint16_t ShowFailure(uint16_t status, bool fromBuilder) {
  uint16_t message = kMessageUnknownError;
  switch (status) {
    case kStatusNoMemory: message = kMessageNoMemory; break;
    case kStatusWriteError: message = kMessageWriteError; break;
    case kStatusReadError: message = fromBuilder ? kMessageUnknownError : kMessageReadError; break;
    case kStatusNoPartitionRoom: message = fromBuilder ? kMessageUnknownError : kMessageNoPartitionRoom; break;
    case kStatusBlockLengthUnsure: message = kMessageBlockLengthUnsure; break;
    default: break;
  }
  FormatUiInUse().message(FormatUiInUse().context, message);
  return status;
}

// Fills the partition and free-extent lists from the medium (existing 4) or as an empty
// layout. False, after its message, when the flow ends here with *status.
bool PrepareLists(uint16_t drive, uint16_t existing, uint16_t* cannotAdd, uint16_t* status) {
  if (existing != kFormatAtHdd) {
    SetGeometryForKind(CurrentUnit.kind);
    NewPartitionLayout();
    ClearPartitions();
    return true;
  }
  uint16_t partCount = 0;
  *status = ReadPartitionTables(drive, &partCount);
  if (*status == kStatusPartitionTableInvalid) {
    FormatUiInUse().message(FormatUiInUse().context, kMessageOutOfSpecification);
    return false;
  }
  if (*status == kStatusNoPartitionRoom) {
    FormatUiInUse().message(FormatUiInUse().context, kMessageNoPartitionRoom);
    *cannotAdd = 1;
  } else if (*status != kStatusOk) {
    ShowFailure(*status, false);
    return false;
  }
  *status = ReadPartitionInfo(drive);
  if (*status != kStatusOk) {
    ShowFailure(*status, false);
    return false;
  }
  return true;
}

// The first block after the partitions the edit keeps (0 when it keeps none): what lies below
// is the medium's own and is never cleared.
uint32_t KeptEnd() {
  uint32_t end = 0;
  for (const PartitionInfo& record : partitions) {
    if (record.number != -1 && record.isNew != 1 && record.start + record.size > end) end = record.start + record.size;
  }
  return end;
}

// Block 0 zeroed when it holds anything: a medium of no format of ours may carry another
// system's table or boot sector there. The read only spares a write: a block 0 that cannot
// be read is the new layout's all the same and is written with zeros, as the clean-up of
// other signatures does. Result 0, 0xF001 or 0xF003.
uint16_t ClearBlockZeroIfUsed(uint16_t drive) {
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  uint16_t status = ReadOneBlock(drive, 0, buffer);
  bool used = status != kStatusOk || !BlockIsZero(buffer, CurrentUnit.blockLength);
  HeapRelease(buffer);
  return used ? WriteZeroBlock(drive, 0) : kStatusOk;
}

// Before the tables are written: what the layout replaces no longer shows. A medium that
// holds another layout in block 0 (a Super Floppy's boot sector, a foreign table) loses it
// first, so that the writes into its area never leave it visible but damaged; an NSR volume
// has lost its marks already, and an AT layout of ours is cut by its own tables. Then each
// new partition's boot sector place is cleared, so that no volume of before shows in a new
// partition once the tables lead there; and a sync puts all this on the medium before any
// table is written.
uint16_t ClearBeforeTables(uint16_t drive, uint16_t existing) {
  uint16_t status = kStatusOk;
  if (existing == kFormatSuperFloppy) {
    status = WriteZeroBlock(drive, 0);
  } else if (existing != kFormatAtHdd && existing != kFormatNsr) {
    status = ClearBlockZeroIfUsed(drive);
  }
  for (uint16_t row = 0; row < kPartitionRows && status == kStatusOk; ++row) {
    const PartitionInfo& record = partitions[row];
    if (record.number != -1 && record.isNew == 1) status = WriteZeroBlock(drive, record.start + sectorsPerTrack);
  }
  return status == kStatusOk ? SyncMedium(drive) : status;
}

// A FAT volume in every new partition, each with its own progress; ClearBeforeTables has
// cleared their boot sectors' places.
uint16_t BuildNewVolumes(uint16_t drive) {
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& record = partitions[row];
    if (record.number == -1 || record.isNew != 1) continue;
    FormatUiInUse().progressOpen(FormatUiInUse().context, row);
    uint16_t freeMegabytes = 0;
    uint16_t status = BuildFatVolume(drive, record.start + sectorsPerTrack, record.size - sectorsPerTrack,
                                     kFatReservedBlocks, kFormatAtHdd, record.label, &freeMegabytes, heads,
                                     sectorsPerTrack, kFatOldBootSectorCleared);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
}  // namespace

uint16_t AtHddFormat(uint16_t drive, uint16_t existing) {
  const FormatUi& ui = FormatUiInUse();
  ClearTableImages();
  uint16_t cannotAdd = 0;
  if (CurrentUnit.blockCount == kBlockCountUnknown) {
    // Without the medium's size no extended partition can be made to reach its end.
    ui.message(ui.context, kMessageUnknownError);
    return kStatusNoBlockCount;
  }
  uint16_t status = kStatusOk;
  if (!PrepareLists(drive, existing, &cannotAdd, &status)) return status;
  if (ui.editPartitions(ui.context, kEditorModeAt, cannotAdd) != 0) return kFlowLeftAtFirstQuestion;
  status = ConfirmNewLayout(drive, existing, kFormatAtHdd);
  if (status == kFlowLeftAtFirstQuestion) return status;
  if (status != kStatusOk) return ShowFailure(status, false);

  ui.progressOpen(ui.context, kProgressWholeMedium);
  bool fromBuilder = false;
  // An NSR volume's marks go before the clearing of other signatures looks there, which then
  // finds those places clear and writes them no second time.
  status = existing == kFormatNsr ? EraseNsrRecognition(drive) : kStatusOk;
  if (status == kStatusOk) status = ClearStaleSignatures(drive, existing == kFormatAtHdd ? KeptEnd() : 0);
  if (status == kStatusOk) status = ClearBeforeTables(drive, existing);
  if (status == kStatusOk) status = WritePartitionTables(drive, existing);
  if (status == kStatusOk) {
    fromBuilder = true;
    status = BuildNewVolumes(drive);
  }
  // Only a primary partition that is there and new gets the boot drive's boot code: a
  // deleted row 0 is new as well, but its old boot sector is no longer a partition's.
  const PartitionInfo& primary = partitions[0];
  if (status == kStatusOk && primary.number != -1 && primary.isNew == 1) {
    fromBuilder = false;
    NotifyMediumChanged(drive);  // its status does not matter: the copy reads the medium again
    status = CopyBootCode(drive, primary.start + sectorsPerTrack);
  }
  // The layout is on the medium, not in a drive's cache, before it is said to be made.
  if (status == kStatusOk) {
    fromBuilder = false;
    status = SyncMedium(drive);
  }
  ui.progressClose(ui.context);
  if (status != kStatusOk) return ShowFailure(status, fromBuilder);
  ui.notice(ui.context, kNoticeAtHddDone);
  return kFlowDone;
}
