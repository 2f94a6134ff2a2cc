// The question a partitioned format asks before it lays a new layout over a medium that
// holds something: the editor's " Do you change to the new? " names neither the drive nor
// the loss of the data on it. What the medium holds is also what the batch run refuses to
// write over without --yes, and what a format refuses while the block length is a guess.
#pragma once
#include <cstddef>
#include <cstdint>

struct MediumContents {
  // Anything on the medium: a format detection found, a non-zero byte of blocks 0 and 1 or
  // of the NSR recognition area, or a signature libblkid finds (medium_signatures.h).
  bool holds;
  // A partition table, a signature or a format is there, and the unit's block length was
  // not read from the medium: no format may write until block= chooses it.
  bool lengthUnsure;
  char words[96];  // what libblkid found, in words ("a swap area"); empty when nothing
};

// What the medium holds, given what detection found (`existing`; the blocks are read only
// when it is 0). Result 0, 0xF001, or 0xF002 (a block could not be read: the flow stops
// there, before anything is written, as for any read error).
uint16_t ReadMediumContents(uint16_t drive, uint16_t existing, MediumContents* contents);

// Only the block-length part of ConfirmNewLayout, for Super Floppy, which asks whatever the
// medium holds: the probe alone, no block is read. Result 0, 0xF001 or 0xF008.
uint16_t CheckBlockLengthKnown(uint16_t drive, uint16_t existing);

// Before a flow of `formatType` writes a new layout over what detection found (`existing`):
// a medium that holds something while its block length is a guess is refused (0xF008, for
// the flow to show kMessageBlockLengthUnsure); the re-edit of the medium's own layout
// (existing equal to formatType) and a blank medium go on at once; anything else asks
// kQuestionFormat of format_ui.h (on the screens dialog 0: "About to format disk in drive
// D:" / "All existing data on disk will be lost.", Execute/Abort). Result 0 (go on), 1 (the
// answer was Abort: nothing may be written), 0xF001, 0xF002 or 0xF008.
uint16_t ConfirmNewLayout(uint16_t drive, uint16_t existing, uint16_t formatType);
