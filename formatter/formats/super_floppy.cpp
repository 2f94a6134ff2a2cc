// The Super Floppy format: the whole medium one FAT volume from block 0, as a floppy disk is
// formatted, and the removal of an NSR volume's marks before a medium is formatted otherwise.
#include "formatter/formats/super_floppy.h"

#include <cstring>

#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/stale_signatures.h"
#include "formatter/shell/heap.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/status.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kExecute = 0;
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
  char label[12] = "           ";
  // A medium the size table has no row for (1024 MB or more), or one too small for a
  // volume, is refused before the user is asked to give up its data.
  uint32_t volumeBlocks = SuperFloppyBlocks(CurrentUnit.blockCount);
  FatLayout layout{};
  if (CurrentUnit.blockCount != kUnknownBlockCount) {
    uint16_t refusal = PlanFatVolume(volumeBlocks, kFatReservedBlocks, CurrentUnit.blockLength, &layout);
    if (refusal != kStatusOk) {
      ShowMessage(FatVolumeMessage(refusal));
      return refusal;
    }
  }
  uint16_t selection = kExecute;
  if (ChoiceDialog(kDialogFormat, kChoiceExecuteAbort, &selection) != 0 || selection != kExecute) {
    return kFlowLeftAtFirstQuestion;
  }
  WindowRec progress;
  OpenProgressWindow(&progress);
  StepProgress();
  // A failure closes the progress window before its box: the box is smaller, and the rest
  // of the window would stand around it while the user reads it.
  if (CurrentUnit.blockCount == kUnknownBlockCount) {
    CloseWindow(&progress);
    ShowMessage(kMessageUnknownError);
    return kStatusNoBlockCount;
  }
  StepProgress();
  StepProgress();
  uint16_t freeMegabytes = 0;
  uint16_t status = Build(drive, existing, volumeBlocks, label, &freeMegabytes);
  if (status != kStatusOk) {
    CloseWindow(&progress);
    ShowMessage(FatVolumeMessage(status));
    return status;
  }

  CloseWindow(&progress);
  AskVolumeLabel(label);
  NotifyMediumChanged(drive);
  status = WriteVolumeLabel(drive, 0, label);
  if (status != kStatusOk) {
    ShowMessage(kMessageLabelWriteFailed);
    return status;
  }
  ShowSuperFloppyDone(freeMegabytes);
  return kFlowDone;
}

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
  uint16_t status = WriteBlockRun(drive, first, blocks, buffer);
  if (status == kStatusOk) status = WriteOneBlock(drive, kNsrFirstAnchorBlock, buffer);
  HeapRelease(buffer);
  return status;
}
