// The NSR format flow: read or lay out, edit, write the volume structure, then a FAT volume
// in every new partition.
#include "formatter/formats/nsr_format.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/stale_signatures.h"

namespace {

struct Geometry {
  uint16_t heads;
  uint16_t sectorsPerTrack;
};

// The FAT volumes' geometry: what IDE units report to the BIOS, else the SCSI translation.
Geometry UnitGeometry() {
  constexpr uint16_t kIdeKind = 2;
  return CurrentUnit.kind == kIdeKind ? Geometry{16, 63} : Geometry{64, 32};
}

uint16_t ReadMessage(uint16_t status) {
  switch (status) {
    case kStatusNoMemory: return kMessageNoMemory;
    case kStatusReadError: return kMessageReadError;
    case kStatusNsrUnknownDescriptor: return kMessageInconsistentPartitions;
    case kStatusNsrNoTerminator:
    case kStatusNsrIllegalLayout: return kMessageNsrInfo;
    case kStatusNsrTooMany: return kMessageTooManyNsrPartitions;
    case kStatusBlockLengthUnsure: return kMessageBlockLengthUnsure;
    default: return kMessageUnknownError;
  }
}

uint16_t WriteMessage(uint16_t status) {
  switch (status) {
    case kStatusNoMemory: return kMessageNoMemory;
    case kStatusReadError: return kMessageReadError;
    case kStatusWriteError: return kMessageWriteError;
    default: return kMessageUnknownError;
  }
}

// The lists from the medium's NSR volume, or those of an empty volume.
uint16_t FillLists(uint16_t drive, uint16_t existing) {
  if (existing != kFormatNsr) {
    NewNsrLayout();
    ClearPartitions();
    return kStatusOk;
  }
  uint16_t count = 0;
  uint16_t status = ReadNsrVolume(drive, &count);
  if (status == kStatusOk) status = ReadNsrPartitionInfo(drive);
  return status;
}

uint16_t FormatNewPartitions(uint16_t drive) {
  const Geometry geometry = UnitGeometry();
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& partition = partitions[row];
    if (partition.number == -1 || partition.isNew != 1) continue;
    FormatUiInUse().progressOpen(FormatUiInUse().context, row);
    uint16_t freeMegabytes = 0;
    uint16_t status = BuildFatVolume(drive, partition.start, partition.size, kFatReservedBlocks, kFormatNsr,
                                     partition.label, &freeMegabytes, geometry.heads, geometry.sectorsPerTrack,
                                     kFatOldBootSectorCleared);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
}  // namespace

uint16_t NsrFormat(uint16_t drive, uint16_t existing) {
  const FormatUi& ui = FormatUiInUse();
  // Below this size the partition space would end before it starts; above the other, its
  // free extent would wrap in the unallocated space descriptor. Either is refused before
  // anything is read or written.
  if (CurrentUnit.blockCount < kNsrMinimumBlocks) {
    ui.message(ui.context, kMessageOutOfSpecification);
    return kStatusNsrMediumTooSmall;
  }
  if (!NsrSpaceFitsExtent(CurrentUnit.blockCount, CurrentUnit.blockLength)) {
    ui.message(ui.context, kMessageOutOfSpecification);
    return kStatusNsrMediumTooLarge;
  }
  uint16_t status = FillLists(drive, existing);
  if (status != kStatusOk) {
    ui.message(ui.context, ReadMessage(status));
    return status;
  }
  if (ui.editPartitions(ui.context, kEditorModeNsr, 0) != 0) return kFlowLeftAtFirstQuestion;
  status = ConfirmNewLayout(drive, existing, kFormatNsr);
  if (status == kFlowLeftAtFirstQuestion) return status;
  if (status != kStatusOk) {
    ui.message(ui.context, ReadMessage(status));
    return status;
  }

  ui.progressOpen(ui.context, kProgressWholeMedium);
  // A re-edit keeps the recognition sequence and anchors: they are the volume's own.
  status = existing == kFormatNsr ? kStatusOk : ClearStaleSignatures(drive, 0);
  if (status == kStatusOk) status = WriteNsrVolume(drive, existing);
  if (status == kStatusOk) status = FormatNewPartitions(drive);
  // The volume is on the medium, not in a drive's cache, before it is said to be made.
  if (status == kStatusOk) status = SyncMedium(drive);
  ui.progressClose(ui.context);
  if (status != kStatusOk) {
    ui.message(ui.context, WriteMessage(status));
    return status;
  }
  ui.notice(ui.context, kNoticeNsrDone);
  return kFlowDone;
}
