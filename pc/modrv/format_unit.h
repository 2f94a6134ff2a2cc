// The unit's own low-level format: started by a send request, it clears the medium, runs
// for the unit's format time and ends with a state the driver reports when polled. A real
// drive is sent FORMAT UNIT instead and polled until it reports the end.
#pragma once
#include <cstdint>

#include "pc/dos/block_driver.h"
#include "pc/modrv/modrv_unit.h"

enum : uint8_t {
  kFormatRunning = 0,
  kFormatFinished = 1,
  kFormatFailed = 2,
};

DosDriverStatus ModrvStartFormat(ModrvUnit* unit);

// Ends a running format whose time is up; every request calls it first, so a format ends
// on time however the unit is asked.
void ModrvUpdateFormat(ModrvUnit* unit);

// The state for a poll. While the format runs the answer comes after a short real pause,
// so that a caller polling in a tight loop does not spin the processor.
uint8_t ModrvPollFormat(ModrvUnit* unit);
