// The Super Floppy format: the whole medium one FAT volume from block 0, as a floppy disk is
// formatted.
#include "formatter/formats/super_floppy.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/stale_signatures.h"

namespace {
constexpr uint32_t kUnknownBlockCount = 0xFFFFFFFF;

// The medium's block count rounded down to 25 blocks (one track of the geometry the boot
// sector names); 248801 to 248826 blocks give 248800 rather than 248825.
uint32_t SuperFloppyBlocks(uint32_t blockCount) {
  if (blockCount > 248800 && blockCount < 248827) return 248800;
  return blockCount / 25 * 25;
}

// Steps 6 to 8: erase an NSR volume's marks and what other layouts leave for other tools to
// find (a GPT's backup, a UDF anchor at the end), then build the volume with a blank label.
uint16_t Build(uint16_t drive, uint16_t existing, uint32_t volumeBlocks, const char* label,
               uint16_t* freeMegabytes) {
  if (existing == kFormatNsr) {
    uint16_t status = EraseNsrRecognition(drive);
    if (status != kStatusOk) return status;
  }
  uint16_t status = ClearStaleSignatures(drive, 0);
  if (status != kStatusOk) return status;
  StepProgress();
  return BuildFatVolume(drive, 0, volumeBlocks, kFatReservedBlocks, kFormatSuperFloppy, label, freeMegabytes, 1, 25);
}
}  // namespace

uint16_t SuperFloppyFormat(uint16_t drive, uint16_t existing) {
  const FormatUi& ui = FormatUiInUse();
  char label[12] = "           ";
  // A medium the size table has no row for (1024 MB or more), or one too small for a
  // volume, is refused before the user is asked to give up its data.
  uint32_t volumeBlocks = SuperFloppyBlocks(CurrentUnit.blockCount);
  FatLayout layout{};
  if (CurrentUnit.blockCount != kUnknownBlockCount) {
    uint16_t refusal = PlanFatVolume(volumeBlocks, kFatReservedBlocks, CurrentUnit.blockLength, &layout);
    if (refusal != kStatusOk) {
      ui.message(ui.context, FatVolumeMessage(refusal));
      return refusal;
    }
  }
  // Super Floppy asks whatever the medium holds, but not over a medium whose block length
  // is a guess.
  uint16_t checked = CheckBlockLengthKnown(drive, existing);
  if (checked != kStatusOk) {
    ui.message(ui.context, checked == kStatusBlockLengthUnsure ? kMessageBlockLengthUnsure : kMessageNoMemory);
    return checked;
  }
  if (!ui.confirm(ui.context, kQuestionFormat, drive)) return kFlowLeftAtFirstQuestion;
  ui.progressOpen(ui.context, kProgressWholeMedium);
  StepProgress();
  // A failure closes the progress before its message: on the screens the box is smaller than
  // the progress window, whose rest would stand around it while the user reads it.
  if (CurrentUnit.blockCount == kUnknownBlockCount) {
    ui.progressClose(ui.context);
    ui.message(ui.context, kMessageUnknownError);
    return kStatusNoBlockCount;
  }
  StepProgress();
  StepProgress();
  uint16_t freeMegabytes = 0;
  uint16_t status = Build(drive, existing, volumeBlocks, label, &freeMegabytes);
  if (status != kStatusOk) {
    ui.progressClose(ui.context);
    ui.message(ui.context, FatVolumeMessage(status));
    return status;
  }

  ui.progressClose(ui.context);
  ui.askLabel(ui.context, label);
  NotifyMediumChanged(drive);
  status = WriteVolumeLabel(drive, 0, label);
  if (status != kStatusOk) {
    ui.message(ui.context, kMessageLabelWriteFailed);
    return status;
  }
  // The volume is on the medium, not in a drive's cache, before it is said to be made.
  status = SyncMedium(drive);
  if (status != kStatusOk) {
    ui.message(ui.context, FatVolumeMessage(status));
    return status;
  }
  ui.superFloppyDone(ui.context, freeMegabytes);
  return kFlowDone;
}
