// The format-type codes that the menu offers and the flows are dispatched by, and what a
// flow returns besides the status of a failure it has already reported.
#pragma once
#include <cstdint>

// Format-type codes. The values 1, 2 and 4 are also the bits detection reports.
enum : uint16_t {
  kFormatSuperFloppy = 1,
  kFormatNsr = 2,
  kFormatAtHdd = 4,
  kFormatLowLevel = 0x100,
  kFormatBackToUnits = 0x200,  // "Drive Select Menu"
};

// Flow results besides the status of a failure the flow has already reported.
enum : uint16_t {
  kFlowDone = 0,
  kFlowLeftAtFirstQuestion = 1,
};
