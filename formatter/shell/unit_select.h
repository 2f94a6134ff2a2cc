// Unit selection: the "Select a Drive Unit" list, the check of the chosen unit's medium,
// and the lock that keeps the medium in its drive while the formatter works on it.
#pragma once
#include <cstdint>

// Shows the scanned units and lets the user pick one until its medium passes. Returns 1
// when the user quits (Esc, " Quit", or a list that cannot be shown), 0 for an accepted
// unit, 0xF100 for an accepted unit whose medium needs a low-level format; the out-values
// are written only for 0 and 0xF100. `drive` must still hold the unit accepted last time
// when *firstTime is not 1: its medium is unlocked before the list is shown again.
uint16_t SelectUnit(uint16_t* address, uint16_t* drive, uint16_t* kind, uint16_t* mediumType,
                    uint32_t* blockCount, uint32_t* blockLength, uint16_t* firstTime);

// The list window over `lineCount` lines (at most 10 are shown; more gives message 19,
// none message 21, and 0xFFFF). 0 for Enter with the line in *selection (lineCount for
// " Quit"), 1 for Esc.
uint16_t UnitListScreen(const char* const* lines, uint16_t lineCount, uint16_t* selection);
