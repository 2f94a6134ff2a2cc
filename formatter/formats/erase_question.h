// The question a partitioned format asks before it lays a new layout over a medium that
// holds something: the editor's " Do you change to the new? " names neither the drive nor
// the loss of the data on it.
#pragma once
#include <cstdint>

// Whether the medium holds anything: any byte of blocks 0 and 1 or of the NSR recognition
// area that is not zero. Result 0 with *holds set, 0xF001, or 0xF002 (a block could not be
// read: the flow stops there, before anything is written, as for any read error).
uint16_t MediumHoldsData(uint16_t drive, bool* holds);

// Before a flow of `formatType` writes a new layout over what detection found (`existing`):
// the re-edit of the medium's own layout (existing equal to formatType) and a blank medium
// go on at once; anything else asks kQuestionFormat of format_ui.h (on the screens dialog 0:
// "About to format disk in drive D:" / "All existing data on disk will be lost.",
// Execute/Abort). Result 0 (go on), 1 (the answer was Abort: nothing may be written), 0xF001
// or 0xF002.
uint16_t ConfirmNewLayout(uint16_t drive, uint16_t existing, uint16_t formatType);
