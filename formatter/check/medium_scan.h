// Reading every block of a medium through the driver requests, in runs as long as one request
// carries, and finding the blocks that cannot be read: a run that fails is read again in
// halves, and each half that fails in halves again, down to the single blocks, so that one
// bad block does not mark a whole run. Neighbouring unreadable blocks make one range. A
// unit that verifies (a drive's VERIFY) is asked to check the runs itself, without sending
// their data; one that cannot is read. Nothing is written and nothing shown: the caller
// hears of each run and each range through hooks.
#pragma once
#include <cstdint>

#include "formatter/device/requests.h"

constexpr uint32_t kCheckRangePlaces = 512;  // ranges kept for the end; further ones are counted

// A run of unreadable blocks, with why its first block failed.
struct CheckRange {
  uint32_t first;
  uint32_t last;  // inclusive
  LastError why;  // the unit's answer to "why" for the first block (dosError 0: not told)
};

enum CheckEnd : uint8_t {
  kCheckDone,         // every block was checked
  kCheckInterrupted,  // the user stopped it (Ctrl-C)
  kCheckNotReady,     // the unit became not ready (the medium is out)
  kCheckChanged,      // the medium was changed under the check
  kCheckNoAnswer,     // the unit answers no request any more
  kCheckNoMemory,     // no buffer for a run
};

struct CheckScan {
  uint16_t drive;
  uint32_t blockCount;
  uint32_t blockLength;
  bool verifying;         // the runs go to the unit's verify (until it says it cannot)
  bool verified;          // some run was verified by the unit rather than read
  uint32_t checked;       // blocks from 0 checked so far, readable or not
  uint32_t unreadable;    // blocks that could not be read
  uint32_t rangeTotal;    // ranges found, also those past the table
  uint32_t rangeCount;    // ranges kept in `ranges`
  CheckRange ranges[kCheckRangePlaces];
  bool open;              // `current` is a range still growing
  CheckRange current;
  uint32_t requests;      // block requests sent
  CheckEnd end;
  uint32_t startHundredths;    // the time of day the check began
  uint32_t elapsedHundredths;  // since then, after the last run
};

struct CheckHooks {
  void (*run)(const CheckScan& scan, void* context);  // after each run of the medium
  void (*range)(const CheckScan& scan, const CheckRange& range, void* context);  // a range is complete
  bool (*stop)(void* context);  // true when the check is to end now (before the next request)
  void* context;
};

// Checks the `blockCount` blocks of `blockLength` bytes of DOS drive `drive` from block 0, with
// the unit's verify first when `verify`. *scan holds the figures, also when the check ended
// early (scan->end says why).
void ScanMedium(uint16_t drive, uint32_t blockCount, uint32_t blockLength, bool verify, const CheckHooks& hooks,
                CheckScan* scan);

// Hundredths of a second from `start` to `now`, two times of day, across midnight.
uint32_t HundredthsBetween(uint32_t start, uint32_t now);
