// The AT hard-disk type flow: read or lay out the partitions, let the user edit them, write
// the tables, build a FAT volume in each new partition and make the primary one startable.
#include "formatter/formats/at_hdd_format.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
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

// A FAT volume in every new partition, each with its own progress.
uint16_t BuildNewVolumes(uint16_t drive) {
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& record = partitions[row];
    if (record.number == -1 || record.isNew != 1) continue;
    FormatUiInUse().progressOpen(FormatUiInUse().context, row);
    uint16_t freeMegabytes = 0;
    uint16_t status = BuildFatVolume(drive, record.start + sectorsPerTrack, record.size - sectorsPerTrack,
                                     kFatReservedBlocks, kFormatAtHdd, record.label, &freeMegabytes, heads,
                                     sectorsPerTrack);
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
  status = ClearStaleSignatures(drive, existing == kFormatAtHdd ? KeptEnd() : 0);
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
  ui.progressClose(ui.context);
  if (status != kStatusOk) return ShowFailure(status, fromBuilder);
  ui.notice(ui.context, kNoticeAtHddDone);
  return kFlowDone;
}
