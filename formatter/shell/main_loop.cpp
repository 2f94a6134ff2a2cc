// The unit selection loop and the unit loop: detection, format-type menu, dispatch to the
// format flows, and the two FormatFlags.
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/unit_steps.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/messages.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/unit_select.h"
#include "formatter/shell/windows.h"

namespace {
void RepaintBackground() { FillScreen(kBackgroundCharacter, kAttrBackground); }

// Steps 3 and 4 of a pass: the unit flag and what the medium carries. False when the
// pass ends here (no memory, or a failure that is not a plain read error).
bool DetectUnit(const FormatRoutines& routines, uint16_t drive, uint16_t* existing) {
  UnitInfo info{};
  GetUnitInfo(drive, &info);  // its status does not matter: the flag is only refreshed
  CurrentUnit.unitFlag = info.unitFlag;

  *existing = 0;
  if (routines.detectExistingFormat == nullptr) return true;
  switch (routines.detectExistingFormat(drive, existing)) {
    case kStatusOk: return true;
    case kStatusNoMemory: ShowMessage(kMessageNoMemory); return false;
    case kStatusReadError:
      ShowMessage(kMessageReadError);
      *existing = 0;
      return true;
    default: ShowMessage(kMessageUnknownError); return false;
  }
}

// One pass of the unit loop; true when the same unit goes round again (after a low-level
// format that went past its confirmation).
bool UnitPass(const FormatRoutines& routines, uint16_t* formatFlags) {
  uint16_t drive = CurrentUnit.drive;
  uint16_t existing = 0;
  if (!DetectUnit(routines, drive, &existing)) return false;
  uint16_t type = 0;
  if (FormatTypeMenu(existing, &type) == 1) return false;
  DispatchFormat(routines, type, drive, existing, formatFlags);
  if ((*formatFlags & kFlagMediumChanged) == 0) return false;
  NotifyMediumChanged(drive);  // its status does not matter
  if (type != kFormatLowLevel) return false;
  ShowTitle();
  return true;
}
}  // namespace

uint16_t FlagsAfterFlow(uint16_t formatFlags, uint16_t type, uint16_t result) {
  if (type != kFormatSuperFloppy && type != kFormatNsr && type != kFormatAtHdd && type != kFormatLowLevel) {
    return formatFlags;
  }
  if (result == kFlowLeftAtFirstQuestion) return formatFlags & ~kFlagMediumChanged;
  formatFlags |= kFlagMediumChanged;
  if (result == kFlowDone && (type == kFormatNsr || type == kFormatAtHdd)) formatFlags |= kFlagRebootNeeded;
  return formatFlags;
}

void DispatchFormat(const FormatRoutines& routines, uint16_t type, uint16_t drive, uint16_t existing,
                    uint16_t* formatFlags) {
  FormatFlow flow = nullptr;
  switch (type) {
    case kFormatSuperFloppy: flow = routines.superFloppyFormat; break;
    case kFormatNsr: flow = routines.nsrFormat; break;
    case kFormatAtHdd: flow = routines.atHddFormat; break;
    case kFormatLowLevel: break;
    default: return;
  }
  if (type != kFormatLowLevel) {
    if (flow == nullptr) return;
    if (type != kFormatSuperFloppy) RepaintBackground();
  }
  uint16_t result = RunUnitFormat(type, flow, drive, existing).result;
  RepaintBackground();
  *formatFlags = FlagsAfterFlow(*formatFlags, type, result);
}

void MainLoop(const FormatRoutines& routines, uint16_t* formatFlags) {
  uint16_t firstTime = 1;
  UnitRecord selected{};
  for (;;) {
    ShowTitle();
    ResetCurrentUnit();
    uint16_t result = SelectUnit(&selected.address, &selected.drive, &selected.kind, &selected.mediumType,
                                 &selected.blockCount, &selected.blockLength, &firstTime);
    if (result == 1) return;
    if (result == kStatusNeedsLowLevelFormat) {
      // The medium can be used only once the unit has formatted it; FormatFlags stay. The
      // unit is the current one while it is asked about, so that the question names it.
      selected.unitFlag = CurrentUnit.unitFlag;
      CurrentUnit = selected;
      RunUnitFormat(kFormatLowLevel, nullptr, selected.drive, 0);
      RepaintBackground();
      continue;
    }
    if (result != kStatusOk) continue;
    selected.unitFlag = CurrentUnit.unitFlag;
    CurrentUnit = selected;
    while (UnitPass(routines, formatFlags)) {
    }
  }
}
