// What the driver checks of a device or image before it serves it, beyond opening it: that
// its size can be addressed and laid out, that a disk that takes no SCSI commands is no
// fixed disk, who holds a device that is in use, and that two units are not one drive.
#pragma once
#include <cstdint>
#include <string>

#include "pc/modrv/modrv_unit.h"

// Requests address 2^32 sectors of 512 bytes, and the medium info carries a 32-bit block
// count whose all-ones value reads as "unknown": a medium beyond either is not served.
bool ModrvBlocksAddressable(uint64_t blocks, uint32_t blockLength);
// "6442450944 blocks of 512 bytes (3072 GiB) are more than ..." with the true count.
std::string ModrvTooLargeText(uint64_t blocks, uint32_t blockLength);

// A block device that took no SCSI commands (virtio, NVMe, md, nbd, a partition or volume of
// any disk) is refused as a SCSI fixed disk is when sysfs says the disk under it is not
// removable and fixed=1 was not given; loop devices are not disks. Also notes other
// processes that have it open. False with the refusal.
bool ModrvCheckBlockDevice(ModrvUnit* unit, std::string* error);

// Notes in unit->openersNote the other processes that have the unit's device open: the
// exclusive open keeps out mounts, stacked volumes and other exclusive opens only.
void ModrvNoteOpeners(ModrvUnit* unit);

// Why an exclusive open of a device failed with EBUSY, for "is in use (...)": its mounts,
// stacked volumes and the processes that have it open, or what was looked at when none of
// them shows.
std::string ModrvInUseText(const SysfsDisk& disk);
// The same for the device at `path`.
std::string ModrvInUseTextOf(const std::string& path);

// Empty, or why the devices at the two paths are one drive ("the same drive as /dev/sdb").
std::string ModrvSameDriveText(const std::string& first, const std::string& second);
