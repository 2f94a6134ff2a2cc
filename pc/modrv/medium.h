// What backs an MO unit: an image file (created sparse when missing and its size is given,
// extended sparse to the unit's block count at the first write, locked while served, refused
// while a loop device uses it) or a block device (sized from the device, opened
// exclusively). Reads, writes and the clearing of a low-level format work on it in 512-byte
// sectors at their byte offsets. A whole-disk block device or sg node that answers SCSI commands is a
// drive instead (scsi_drive.h): it is asked for its medium, and nothing here reads or writes it. A
// medium whose size 32-bit block counts cannot carry is refused with its true size.
#pragma once
#include <cstdint>
#include <string>

#include "pc/modrv/modrv_unit.h"

// Opens and locks an existing image or device, fills in the unit's block length and count
// and checks them against what backs it. The path is opened once, following a symbolic link
// once; everything after (kind, mode, file system, loop devices, locks, size) is judged on
// that open file, never on the path again. An image whose mode has no write bit, or that
// cannot be opened for writing (a read-only mount), is served write-protected. A missing
// image is only noted (unit->created) and made by ModrvPrepareMedium, so that a refused start
// writes nothing; a missing or empty one needs its size (blocks=), except the default unit's
// missing MO.IMG, a 640 MB medium. False with a message naming the file and why.
bool ModrvOpenMedium(ModrvUnit* unit, std::string* error);

// Creates a missing image at the unit's size (sparse). An existing image shorter than the
// unit's size is not touched here: it is extended at its first write (noted in the unit:
// extended, formerBytes), so that a run that writes nothing leaves it as it was.
bool ModrvPrepareMedium(ModrvUnit* unit, std::string* error);

// Closes what backs the unit; with `undo`, removes an image this start created.
void ModrvCloseMedium(ModrvUnit* unit, bool undo);

// 0, or the errno of a failed transfer. Offsets are sector × 512. A write first extends an
// image still shorter than its medium, and fails (EIO) once another program has cut the
// image shorter than it was (ModrvCheckMediumSize).
int ModrvReadSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer);
int ModrvWriteSectors(ModrvUnit* unit, uint32_t sector, uint32_t count, const uint8_t* buffer);

// Puts what the host still holds of the unit's writes onto the image or device
// (fdatasync), and checks that another program has not cut the image shorter meanwhile.
// 0 or errno.
int ModrvFlushMedium(ModrvUnit* unit);

// Makes the whole medium read back as zeros without writing every byte where the host can:
// holes punched into an image, zeroing left to the device for a block device. 0 or errno.
int ModrvClearMedium(ModrvUnit* unit);

// The medium's size in bytes.
uint64_t ModrvMediumBytes(const ModrvUnit& unit);

// The image is shorter than its medium and no write has reached it yet: it is extended at
// the first one, and reads past its end give zeros meanwhile.
bool ModrvExtensionPending(const ModrvUnit& unit);

// 0 while the image still holds what it held (its size when opened, or the whole medium once
// made or extended); EIO once another program has cut it shorter, with a note for the end of
// the run. Whatever says a format is done asks this first: a write past the cut would grow
// the file again, sparse, and the table written would describe bytes that are gone.
int ModrvCheckMediumSize(ModrvUnit* unit);
