// The batch run: start-up without a screen, then for each unit the checks the unit list
// makes, the detection the unit loop makes, the refusal of a medium that holds something
// without --yes, and the format flow itself.
#include "formatter/batch/batch_run.h"

#include <cstdio>
#include <unistd.h>

#include "formatter/batch/batch_ui.h"
#include "formatter/core/current_unit.h"
#include "formatter/core/dos_services.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/message_texts.h"
#include "formatter/core/status.h"
#include "formatter/device/driver_io.h"
#include "formatter/device/low_level.h"
#include "formatter/device/medium_check.h"
#include "formatter/device/requests.h"
#include "formatter/device/unit_list.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/erase_question.h"
#include "formatter/formats/format_outcome.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/super_floppy.h"
#include "pc/dos/critical.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr uint16_t kLowestDosVersion = 0x0500;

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
bool StartBatch() {
  uint8_t version[2] = {};
  GetDosVersion(version);
  char text[256];
  if ((version[1] << 8 | version[0]) < kLowestDosVersion) {
    MessageLine(kMessageDosVersion, text, sizeof text);
    std::fprintf(stderr, "formatter: %s\n", text);
    return false;
  }
  if (FindDriver() != 0) {
    MessageLine(kMessageNoDriver, text, sizeof text);
    std::fprintf(stderr, "formatter: %s\n", text);
    return false;
  }
  bootDrive = GetBootDrive();
  DosSetCriticalErrorVector(FailCriticalError);
  WatchFormatUi(BatchFormatUi());
  SetBatchProgressBar(isatty(STDERR_FILENO) != 0);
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

uint16_t RunFlow(uint16_t format, uint16_t drive, uint16_t existing) {
  switch (format) {
    case kFormatSuperFloppy: return SuperFloppyFormat(drive, existing);
    case kFormatNsr: return NsrFormat(drive, existing);
    case kFormatAtHdd: return AtHddFormat(drive, existing);
    default: return LowLevelFormat(drive);
  }
}

// The unit list's checks of the chosen unit, then its lock, as the menu takes a unit.
bool TakeUnit(const UnitScan& scan, uint16_t drive, uint16_t format) {
  const UnitEntry* entry = FindEntry(scan, drive);
  if (entry == nullptr) {
    Refusal(drive, "the drive scan finds no MO unit the formatter can treat here");
    return false;
  }
  uint16_t type = 0;
  uint32_t blocks = 0, length = 0;
  if (GetMediumInfo(drive, &type, &blocks, &length) != 0) {
    Refusal(drive, "the medium information could not be read");
    return false;
  }
  MediumCheck check = CheckMedium(type, length);
  // A medium that needs the unit's low-level format takes no other.
  bool needsLowLevel = check.verdict == kMediumNeedsLowLevel;
  if (check.verdict == kMediumRefused || (needsLowLevel && format != kFormatLowLevel)) {
    MessageRefusal(drive, check.message);
    return false;
  }
  uint8_t count = 0;
  LockMedium(static_cast<uint8_t>(drive), kLockMedium, &count);
  UnitInfo info{};
  GetUnitInfo(drive, &info);  // its status does not matter: the flag is only refreshed
  CurrentUnit = UnitRecord{drive, entry->address, entry->kind, blocks, length, type, info.unitFlag};
  return true;
}

// The medium goes back as the unit list leaves it: unlocked when this program's lock is the
// one holding it.
void ReleaseUnit(uint16_t drive) {
  uint8_t count = 0;
  LockMedium(static_cast<uint8_t>(drive), kQueryLock, &count);
  if (count == 1) LockMedium(static_cast<uint8_t>(drive), kUnlockMedium, &count);
  ResetCurrentUnit();
}

int FormatUnit(const BatchOptions& options, const UnitScan& scan, uint16_t drive) {
  if (!TakeUnit(scan, drive, options.format)) return kBatchRefused;
  // Detection as the unit loop runs it, also on a medium that needs a low-level format
  // (which the menu does not read): it only reads, and tells what --yes would lose.
  uint16_t existing = 0;
  bool detected = DetectExistingFormat(drive, &existing) == kStatusOk;
  if (!options.yes && !MayWriteWithoutYes(drive, existing, detected)) {
    ReleaseUnit(drive);
    return kBatchRefused;
  }
  // --new lays the medium's own layout out anew: the flow is run as over a medium of no
  // known format, which asks the erase question (--yes answered it) and clears the old marks.
  uint16_t flowExisting = options.newLayout && existing == options.format ? 0 : existing;
  SetBatchUnit(drive, &options, true);
  BeginFormatOutcome(drive, options.format);
  uint16_t result = RunFlow(options.format, drive, flowExisting);
  const FormatOutcome& outcome = EndFormatOutcome(result);
  if (result != kFlowLeftAtFirstQuestion) NotifyMediumChanged(drive);  // its status does not matter
  ReleaseUnit(drive);
  if (result == kFlowDone) {
    PrintFormatOutcome(outcome, stdout);
    return kBatchDone;
  }
  if (result == kFlowLeftAtFirstQuestion) {
    Refusal(drive, "nothing was written");
  } else {
    PrintFormatOutcome(outcome, stderr);
  }
  return outcome.wroteMedium ? kBatchFailedWriting : kBatchRefused;
}
}  // namespace

int RunBatch(const BatchOptions& options, const uint16_t* drives, size_t count) {
  if (!StartBatch()) return kBatchRefused;
  UnitScan scan;
  ScanUnits(bootDrive, &scan);
  int worst = kBatchDone;
  for (size_t i = 0; i < count; ++i) {
    SetBatchUnit(drives[i], &options, false);
    int status = FormatUnit(options, scan, drives[i]);
    if (status == kBatchFailedWriting || (status == kBatchRefused && worst == kBatchDone)) worst = status;
    std::fflush(stdout);
  }
  return worst;
}
