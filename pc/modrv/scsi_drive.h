// A unit served by a real drive that answers SCSI commands (an sd block device or an sg
// node): identity from INQUIRY, medium state from TEST UNIT READY and its sense, size from
// READ CAPACITY, write protection from MODE SENSE, blocks through READ and WRITE, the lock
// through PREVENT ALLOW MEDIUM REMOVAL and the low-level format through FORMAT UNIT, which
// the drive carries out itself.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos/block_driver.h"
#include "pc/modrv/modrv_unit.h"

// Reads what sysfs says of the device open on unit->fd (unit->sysfs), and asks INQUIRY of
// a whole disk or an sg node that takes SG_IO. False for a partition or a stacked volume
// and for a device that does not answer, so that it is served as a block device; true
// fills the identity.
bool ModrvScsiIdentify(ModrvUnit* unit);

// Everything else at start, once identified: refuses a device that is neither a disk nor an
// optical memory device (a CD-ROM drive), a fixed disk without fixed=1, an sg node whose
// disk is in use and a medium too large to address; takes the host adapter and SCSI ID from
// sysfs where they were not given, reads the medium state and checks block= and blocks=
// against the medium, and allows removal (the kernel locks the door on open; the formatter's lock is what holds it).
bool ModrvScsiStart(ModrvUnit* unit, std::string* error);

// Reads the medium state again: TEST UNIT READY through any unit attention, then READ
// CAPACITY and MODE SENSE when a medium is in. Clears a pending medium change.
void ModrvScsiRefresh(ModrvUnit* unit);

// Sectors of 512 bytes, as the requests count, to and from the medium's own blocks.
DosDriverStatus ModrvScsiTransfer(ModrvUnit* unit, bool write, uint32_t sector, uint16_t count, uint8_t* buffer);

// SYNCHRONIZE CACHE: what the drive's write cache holds goes onto the medium. A drive that
// does not know the command (ILLEGAL REQUEST) has no cache to empty.
DosDriverStatus ModrvScsiFlush(ModrvUnit* unit);

DosDriverStatus ModrvScsiSetRemoval(ModrvUnit* unit, bool prevent);

// VERIFY with BYTCHK 0 over the blocks the sectors lie in: the drive reads and checks them
// itself and sends no data. A drive that answers ILLEGAL REQUEST does not take it: this and
// every later verify fails with DOS error 22, and the caller reads instead.
DosDriverStatus ModrvScsiVerify(ModrvUnit* unit, uint32_t sector, uint16_t count);

// The counts of the drive's primary and grown defect lists (READ DEFECT DATA), each with
// whether the drive gave it.
struct ModrvDefectCounts {
  bool primaryGiven;
  uint32_t primary;
  bool grownGiven;
  uint32_t grown;
};
ModrvDefectCounts ModrvScsiDefectCounts(ModrvUnit* unit);

// FORMAT UNIT with IMMED; the drive formats, nothing is written from the host.
DosDriverStatus ModrvScsiStartFormat(ModrvUnit* unit);
// 0 running, 1 finished, 2 failed; waits a little first so that a caller polling in a
// tight loop does not keep the drive busy answering.
uint8_t ModrvScsiPollFormat(ModrvUnit* unit);

// The unit is let go: removal allowed again if the lock holds it.
void ModrvScsiRelease(ModrvUnit* unit);
// The blocks went to the drive past the kernel's cache of its disk: the cache is dropped and
// the partition table read again, through the disk's block device (an sg node's found by
// sysfs), so that the system sees the new medium.
void ModrvScsiRereadPartitions(const ModrvUnit& unit);
// The same from a signal handler, after the drive's cache is emptied: nothing but ioctls.
void ModrvScsiReleaseOnSignal(const ModrvUnit& unit);

// "KORVANE MO-640 1.00 at SCSI 0:0:3:0" for the lines that name what was served.
std::string ModrvScsiDescription(const ModrvUnit& unit);
