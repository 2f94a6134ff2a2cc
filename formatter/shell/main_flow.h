// The formatter's entry and main loop: start-up (screen, title, DOS version, driver check,
// boot drive, critical-error handler), the unit selection loop, the unit loop with the
// existing-format detection, the format-type menu and the format flows, and the exit with
// the reboot notice.
#pragma once
#include <cstdint>

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"

// FormatFlags: bit 0, a flow went past its first question, so the driver is told the
// medium changed; bit 1, an NSR or AT hard-disk type format succeeded, so the user is
// told to restart the computer at the end.
enum : uint16_t {
  kFlagMediumChanged = 0x01,
  kFlagRebootNeeded = 0x02,
};

// The format-type menu over `existing` (its exact values 1, 2 and 4 are marked with "*").
// 0 with the chosen code in *type, or 1 for back to unit selection (*type is then 512).
uint16_t FormatTypeMenu(uint16_t existing, uint16_t* type);

// FormatFlags after the flow for `type` returned `result`.
uint16_t FlagsAfterFlow(uint16_t formatFlags, uint16_t type, uint16_t result);

// The detection and the medium formats the unit loop runs. A routine that is null is not
// run: without detection the medium counts as carrying no known format (0), and a format
// type without its flow runs nothing, as "Drive Select Menu" does.
struct FormatRoutines {
  uint16_t (*detectExistingFormat)(uint16_t drive, uint16_t* existing);
  uint16_t (*superFloppyFormat)(uint16_t drive, uint16_t existing);
  uint16_t (*nsrFormat)(uint16_t drive, uint16_t existing);
  uint16_t (*atHddFormat)(uint16_t drive, uint16_t existing);
};
// The routines the formatter has.
extern const FormatRoutines kFormatRoutines;

// Runs the flow for `type` on `drive` (repainting the background before the NSR and AT
// flows and after every flow) and updates *formatFlags. Other types run nothing.
void DispatchFormat(const FormatRoutines& routines, uint16_t type, uint16_t drive, uint16_t existing,
                    uint16_t* formatFlags);

// Start-up: false when the program refuses to go on (DOS below 5.00, no driver), after
// the message; the screen is then still set up.
bool StartFormatter();

// Unit selection and the unit loop until the user quits; FormatFlags are kept across.
void MainLoop(const FormatRoutines& routines, uint16_t* formatFlags);

// The reboot notice when bit 1 is set, then the screen as it was before the program.
void ExitFormatter(uint16_t formatFlags);

// The whole program. Returns the exit status: 0 after a normal quit, 1 after a start-up
// refusal.
int FormatterMain(const FormatRoutines& routines);
