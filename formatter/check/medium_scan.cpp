// The scan of a medium: runs, their narrowing by halves, and the ranges they give.
#include "formatter/check/medium_scan.h"

#include <cstring>

#include "formatter/core/dos_services.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"

namespace {
constexpr uint32_t kHundredthsPerDay = 24 * 60 * 60 * 100;
constexpr uint16_t kDosNotReady = 21;
constexpr uint16_t kDosUnknownCommand = 22;
constexpr uint16_t kDosDiskChanged = 34;
constexpr uint16_t kMediumNotReady = 0xFF;

enum RunOutcome : uint8_t { kRunRead, kRunUnreadable, kRunCannotVerify, kRunEnds };

struct ScanState {
  CheckScan* scan;
  const CheckHooks* hooks;
  uint8_t* buffer;  // one request's blocks, taken when the first run is read
  uint32_t bufferBlocks;
};

bool StopAsked(const ScanState& state) { return state.hooks->stop != nullptr && state.hooks->stop(state.hooks->context); }

// A failed request: the unit's own answer to why decides; a unit that gives none is asked for
// its medium, whose loss or change ends the check.
RunOutcome Classify(ScanState* state, LastError* why) {
  CheckScan* scan = state->scan;
  if (GetLastError(scan->drive, why) == kStatusOk) {
    switch (why->dosError) {
      case kDosNotReady: scan->end = kCheckNotReady; return kRunEnds;
      case kDosDiskChanged: scan->end = kCheckChanged; return kRunEnds;
      case kDosUnknownCommand: return scan->verifying ? kRunCannotVerify : kRunUnreadable;
      default: return kRunUnreadable;
    }
  }
  *why = LastError{};
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t length = 0;
  if (GetMediumInfo(scan->drive, &type, &count, &length) != kStatusOk) {
    scan->end = kCheckNoAnswer;
    return kRunEnds;
  }
  if (type == kMediumNotReady) {
    scan->end = kCheckNotReady;
    return kRunEnds;
  }
  if (count != scan->blockCount || length != scan->blockLength) {
    scan->end = kCheckChanged;
    return kRunEnds;
  }
  // Without the unit's word, a verify that fails is not trusted to mean a bad block.
  return scan->verifying ? kRunCannotVerify : kRunUnreadable;
}

RunOutcome TryRun(ScanState* state, uint32_t first, uint32_t count, LastError* why) {
  CheckScan* scan = state->scan;
  uint16_t status = kStatusOk;
  ++scan->requests;
  if (scan->verifying) {
    status = VerifyBlocks(scan->drive, first, static_cast<uint16_t>(count), scan->blockLength);
  } else {
    if (state->buffer == nullptr) {
      state->buffer = HeapAllocate(size_t{state->bufferBlocks} * scan->blockLength);
      if (state->buffer == nullptr) {
        scan->end = kCheckNoMemory;
        return kRunEnds;
      }
    }
    uint16_t transferred = 0;
    status = ReadBlocks(scan->drive, first, static_cast<uint16_t>(count), state->buffer, scan->blockLength, &transferred);
  }
  if (status == kStatusOk) {
    if (scan->verifying) scan->verified = true;
    return kRunRead;
  }
  return Classify(state, why);
}

void CloseRange(ScanState* state) {
  CheckScan* scan = state->scan;
  if (!scan->open) return;
  scan->open = false;
  ++scan->rangeTotal;
  if (scan->rangeCount < kCheckRangePlaces) scan->ranges[scan->rangeCount++] = scan->current;
  if (state->hooks->range != nullptr) state->hooks->range(*scan, scan->current, state->hooks->context);
}

void Unreadable(ScanState* state, uint32_t block, const LastError& why) {
  CheckScan* scan = state->scan;
  if (scan->open && scan->current.last + 1 == block) {
    scan->current.last = block;
  } else {
    CloseRange(state);
    scan->open = true;
    scan->current = CheckRange{block, block, why};
  }
  ++scan->unreadable;
  scan->checked = block + 1;
}

// Checks blocks [first, first + count): read, or narrowed down by halves where it fails.
void CheckRun(ScanState* state, uint32_t first, uint32_t count) {
  CheckScan* scan = state->scan;
  if (StopAsked(*state)) {
    scan->end = kCheckInterrupted;
    return;
  }
  LastError why{};
  RunOutcome outcome = TryRun(state, first, count, &why);
  if (outcome == kRunCannotVerify) {
    scan->verifying = false;
    outcome = TryRun(state, first, count, &why);
  }
  switch (outcome) {
    case kRunEnds: return;
    case kRunRead:
      CloseRange(state);
      scan->checked = first + count;
      return;
    case kRunUnreadable:
    case kRunCannotVerify:
      break;
  }
  if (count == 1) return Unreadable(state, first, why);
  // A run whose halves both read after all (a transient failure) marks nothing.
  uint32_t half = count / 2;
  CheckRun(state, first, half);
  if (scan->end == kCheckDone) CheckRun(state, first + half, count - half);
}
}  // namespace

// Time is the DOS time of day (int 21h AH=2Ch, in hundredths), the clock the program has:
// --clock stops it and tests step it. A clock set back or forward while a check runs (a
// change to summer time) shows in its time and rate, nothing else.
uint32_t HundredthsBetween(uint32_t start, uint32_t now) {
  return (now + kHundredthsPerDay - start % kHundredthsPerDay) % kHundredthsPerDay;
}

void ScanMedium(uint16_t drive, uint32_t blockCount, uint32_t blockLength, bool verify, const CheckHooks& hooks,
                CheckScan* scan) {
  std::memset(scan, 0, sizeof *scan);
  scan->drive = drive;
  scan->blockCount = blockCount;
  scan->blockLength = blockLength;
  scan->verifying = verify;
  scan->end = kCheckDone;
  scan->startHundredths = GetTimeHundredths();
  // One buffer of the most a request carries, whatever the medium's size.
  ScanState state{scan, &hooks, nullptr, BlocksPerRequest(blockLength)};
  for (uint32_t first = 0; first < blockCount && scan->end == kCheckDone;) {
    uint32_t count = blockCount - first < state.bufferBlocks ? blockCount - first : state.bufferBlocks;
    CheckRun(&state, first, count);
    if (scan->end == kCheckDone) first += count;
    scan->elapsedHundredths = HundredthsBetween(scan->startHundredths, GetTimeHundredths());
    if (hooks.run != nullptr) hooks.run(*scan, hooks.context);
  }
  CloseRange(&state);
  scan->elapsedHundredths = HundredthsBetween(scan->startHundredths, GetTimeHundredths());
  HeapRelease(state.buffer);
}
