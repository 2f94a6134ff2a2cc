// What backs an MO unit: an image file (created sparse when missing and its size is given,
// extended sparse to the unit's block count, locked while served, refused while a loop device
// uses it) or a block device (sized from the device, opened exclusively). Reads, writes and
// the clearing of a low-level format work on it in 512-byte sectors at their byte offsets.
// A block device or sg node that answers SCSI commands is a drive instead (scsi_drive.h):
// it is asked for its medium, and nothing here reads or writes it.
#pragma once
#include <cstdint>
#include <string>

#include "pc/modrv/modrv_unit.h"

// Opens and locks an existing image or device, fills in the unit's block length and count
// and checks them against what backs it. A missing image is only noted (unit->created) and
// made by ModrvPrepareMedium, so that a refused start writes nothing; a missing or empty one
// needs its size (blocks=), except the default unit's missing MO.IMG, a 640 MB medium. False
// with a message naming the file and why.
bool ModrvOpenMedium(ModrvUnit* unit, std::string* error);

// Creates a missing image or extends a short one to the unit's size (both sparse); an
// extension is noted in the unit (extended, formerBytes) so that it is said at the end.
bool ModrvPrepareMedium(ModrvUnit* unit, std::string* error);

// Closes what backs the unit; with `undo`, removes an image this start created and cuts an
// extended one back to its former size.
void ModrvCloseMedium(ModrvUnit* unit, bool undo);

// 0, or the errno of a failed transfer. Offsets are sector × 512.
int ModrvReadSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer);
int ModrvWriteSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, const uint8_t* buffer);

// Puts what the host still holds of the unit's writes onto the image or device
// (fdatasync). 0 or errno.
int ModrvFlushMedium(const ModrvUnit& unit);

// Makes the whole medium read back as zeros without writing every byte where the host can:
// holes punched into an image, zeroing left to the device for a block device. 0 or errno.
int ModrvClearMedium(const ModrvUnit& unit);

// The medium's size in bytes.
uint64_t ModrvMediumBytes(const ModrvUnit& unit);
