// The batch run: start-up without a screen, then for each unit the checks the unit list
// makes, the detection the unit loop makes, the refusal of a medium that holds something
// without --yes, and the format flow itself.
#include "formatter/batch/batch_run.h"

#include <cstdio>
#include <unistd.h>

#include "formatter/batch/batch_ui.h"
#include "formatter/batch/outcome_lines.h"
#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/device/unit_list.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/format_outcome.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/formats/unit_steps.h"
#include "pc/dos/critical.h"
#include "pc/dos/drive_letter.h"

namespace {
void Refusal(uint16_t drive, const char* text) {
  std::fprintf(stderr, "%c: %s\n", DriveLetter(drive), text);
}

void MessageRefusal(uint16_t drive, uint16_t message) {
  char text[256];
  MessageLine(message, text, sizeof text);
  Refusal(drive, text);
}

// No one answers a critical error: the request fails, and the flow reports the failure.
uint8_t FailCriticalError(uint16_t ax, uint16_t di, const void*) {
  std::fprintf(stderr, "%c: device error 0x%02X; the request fails\n", DriveLetter((ax & 0xFFu) + 1),
               static_cast<unsigned>(di & 0xFF));
  return kCriticalFail;
}

// What the start-up of the full-screen program refuses, refused alike (message 18 or 4).
bool StartBatch(const FormatUi* ui) {
  uint16_t refusal = StartPcSide();
  if (refusal != 0) {
    char text[256];
    MessageLine(refusal, text, sizeof text);
    std::fprintf(stderr, "formatter: %s\n", text);
    return false;
  }
  DosSetCriticalErrorVector(FailCriticalError);
  WatchFormatUi(ui);
  return true;
}

const UnitEntry* FindEntry(const UnitScan& scan, uint16_t drive) {
  for (uint16_t i = 0; i < scan.count; ++i) {
    if (scan.entries[i].drive == drive) return &scan.entries[i];
  }
  return nullptr;
}

// What detection found, in words for the refusal; what libblkid found where detection
// names no format of this program.
const char* HoldsText(uint16_t existing, const MediumContents& contents) {
  switch (existing) {
    case kFormatSuperFloppy: return "a Super Floppy volume";
    case kFormatNsr: return "an NSR volume";
    case kFormatAtHdd: return "an AT hard-disk type layout";
    default: break;
  }
  if (contents.words[0] != '\0') return contents.words;
  return existing == 0 ? "data in its first blocks" : "a layout of another kind";
}

// Whether the flow may write without --yes: only a medium that detection finds nothing on,
// whose first blocks and NSR recognition area are all zero and on which libblkid finds no
// signature. False with the refusal line when it may not.
bool MayWriteWithoutYes(uint16_t drive, uint16_t existing, bool detected) {
  if (!detected) {
    Refusal(drive, "what the medium holds could not be read; nothing was written (give --yes to format it anyway)");
    return false;
  }
  MediumContents contents;
  uint16_t status = ReadMediumContents(drive, existing, &contents);
  if (status != kStatusOk) {
    MessageRefusal(drive, status == kStatusNoMemory ? kMessageNoMemory : kMessageReadError);
    return false;
  }
  if (contents.lengthUnsure) {
    MessageRefusal(drive, kMessageBlockLengthUnsure);
    return false;
  }
  if (!contents.holds) return true;
  std::fprintf(stderr, "%c: the medium holds %s; nothing was written (give --yes to format it anyway)\n",
               DriveLetter(drive), HoldsText(existing, contents));
  return false;
}

// Whether the refusal was of the layout on the medium, which --new sets aside: tables or an
// NSR volume this program cannot change, or no room left in them for the partitions asked.
bool NewLayoutWouldHelp(uint16_t message) {
  switch (message) {
    case kMessageOutOfSpecification:
    case kMessageNoPartitionRoom:
    case kMessageNoSpace:
    case kMessageInconsistentPartitions:
    case kMessageNsrInfo:
    case kMessageTooManyNsrPartitions:
      return true;
    default:
      return false;
  }
}

// The flow of a layout; null for the unit's low-level format, which RunUnitFormat runs.
FormatFlow FlowOf(uint16_t format) {
  switch (format) {
    case kFormatSuperFloppy: return SuperFloppyFormat;
    case kFormatNsr: return NsrFormat;
    case kFormatAtHdd: return AtHddFormat;
    default: return nullptr;
  }
}

// The unit list's checks of the chosen unit, then its lock, as the menu takes a unit.
bool TakeScannedUnit(const UnitScan& scan, uint16_t drive, uint16_t format) {
  const UnitEntry* entry = FindEntry(scan, drive);
  if (entry == nullptr) {
    Refusal(drive, "the drive scan finds no MO unit the formatter can treat here");
    return false;
  }
  // A medium that needs the unit's low-level format takes no other.
  UnitTake take = CheckUnit(drive, format == kFormatLowLevel);
  if (!take.readable) {
    Refusal(drive, "the medium information could not be read");
    return false;
  }
  if (!take.mayTake) {
    MessageRefusal(drive, take.check.message);
    return false;
  }
  LockUnit(drive);
  UnitInfo info{};
  GetUnitInfo(drive, &info);  // its status does not matter: the flag is only refreshed
  CurrentUnit = UnitRecord{drive,           entry->address,   entry->kind, take.blockCount,
                           take.blockLength, take.mediumType, info.unitFlag};
  return true;
}

// The medium goes back as the unit list leaves it, its reads no longer kept, and no unit is
// the current one.
void LetUnitGo(uint16_t drive) {
  EndReadMemo();
  ReleaseUnit(drive);
  ResetCurrentUnit();
}

int FormatUnit(BatchAnswers* answers, const BatchOptions& options, const UnitScan& scan, uint16_t drive) {
  if (!TakeScannedUnit(scan, drive, options.format)) return kBatchRefused;
  // Detection, the refusal's look and the flow read the same places before the flow writes:
  // read once, in runs (block_io.h); the flow's outcome ends it.
  BeginReadMemo(drive);
  // Detection as the unit loop runs it, also on a medium that needs a low-level format
  // (which the menu does not read): it only reads, and tells what --yes would lose.
  uint16_t existing = 0;
  bool detected = DetectExistingFormat(drive, &existing) == kStatusOk;
  if (!options.yes && !MayWriteWithoutYes(drive, existing, detected)) {
    LetUnitGo(drive);
    return kBatchRefused;
  }
  // --new lays the medium's own layout out anew: the flow is run as over a medium of no
  // known format, which asks the erase question (--yes answered it) and clears the old marks.
  uint16_t flowExisting = options.newLayout && existing == options.format ? 0 : existing;
  SetBatchUnit(answers, drive, &options, true);
  const FormatOutcome& outcome = RunUnitFormat(options.format, FlowOf(options.format), drive, flowExisting);
  EndBatchLines(answers);
  uint16_t result = outcome.result;
  if (result != kFlowLeftAtFirstQuestion) NotifyMediumChanged(drive);  // its status does not matter
  LetUnitGo(drive);
  if (result == kFlowDone) {
    PrintFormatOutcome(outcome, stdout);
    return kBatchDone;
  }
  if (result == kFlowLeftAtFirstQuestion) {
    Refusal(drive, "nothing was written");
  } else {
    PrintFormatOutcome(outcome, stderr);
  }
  if (!outcome.wroteMedium && !options.newLayout && existing == options.format && NewLayoutWouldHelp(outcome.message)) {
    Refusal(drive, "--new lays the medium out anew instead (what it holds is lost)");
  }
  return outcome.wroteMedium ? kBatchFailedWriting : kBatchRefused;
}
}  // namespace

int RunBatch(const BatchOptions& options, const uint16_t* drives, size_t count) {
  BatchAnswers answers;
  answers.barShown = isatty(STDERR_FILENO) != 0;
  FormatUi ui = BatchFormatUi(&answers);
  if (!StartBatch(&ui)) {
    EndBatchRecord();
    return kBatchRefused;
  }
  UnitScan scan;
  ScanUnits(bootDrive, &scan);
  int worst = kBatchDone;
  for (size_t i = 0; i < count; ++i) {
    SetBatchUnit(&answers, drives[i], &options, false);
    int status = FormatUnit(&answers, options, scan, drives[i]);
    if (status == kBatchFailedWriting || (status == kBatchRefused && worst == kBatchDone)) worst = status;
    std::fflush(stdout);
  }
  WatchFormatUi(nullptr);  // the record and its answers end with the run
  EndBatchRecord();
  return worst;
}
