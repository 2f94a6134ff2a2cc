// The steps of taking a unit that every front end makes alike: the start of the PC's side,
// taking a unit with its medium checks and lock, running a format under the outcome's watch,
// and letting the unit go. What a step refuses comes back as a message number or a verdict;
// each front end says it in its own way (a message box, a line on standard error).
#pragma once
#include <cstdint>

#include "formatter/device/medium_check.h"
#include "formatter/formats/format_outcome.h"

// DOS 5.0 or later and the MO driver loaded, then the boot drive read into bootDrive. 0, or
// the message that refuses the start (kMessageDosVersion, kMessageNoDriver).
uint16_t StartPcSide();

// What the look at a unit before it is taken found.
struct UnitTake {
  bool readable;  // the medium information was read; nothing else below holds without it
  bool mayTake;   // the front end may lock the unit and go on with it
  MediumCheck check;
  uint16_t mediumType;
  uint32_t blockCount;
  uint32_t blockLength;
};

// Reads the medium information of `drive` and judges it (medium_check.h). A medium may be
// taken when it is not refused and needs the unit's low-level format only where
// `lowLevelAllowed`. The front end shows the check's message, if it likes, before the lock.
UnitTake CheckUnit(uint16_t drive, bool lowLevelAllowed);

// Locks the medium in the unit the front end takes.
void LockUnit(uint16_t drive);

// The medium goes back as it was taken: unlocked when this program's lock is the one holding
// it.
void ReleaseUnit(uint16_t drive);

// A format flow: the drive and the format the medium already carries; its result is a
// kFlow... code of format_codes.h.
using FormatFlow = uint16_t (*)(uint16_t drive, uint16_t existing);

// Runs format `type` on `drive` under the outcome's watch: `flow` for a layout, the unit's own
// low-level format for kFormatLowLevel. The outcome, the flow's result in it.
const FormatOutcome& RunUnitFormat(uint16_t type, FormatFlow flow, uint16_t drive, uint16_t existing);
