// Which loop device the kernel has attached to an image file, and what else a loop device's
// backing file serves. The kernel writes such a file behind the driver's back and takes no
// lock on it, so the driver asks before it serves one.
#pragma once
#include <string>
#include <sys/stat.h>

// The loop device ("/dev/loop3") whose backing file is `file` (the same device and inode),
// or an empty string when no loop device uses it.
std::string ModrvLoopDeviceOver(const struct stat& file);

// For a block device `device` (its st_rdev): when it is a loop device whose backing file
// also backs another loop device that is mounted (that device or one of its partitions),
// under a device-mapper or md volume, or open exclusively (by another program, or by another
// unit of this run), why writing it
// would reach that device's data behind its back; else an empty string. Two loop devices
// over one file (a whole image and an offset loop over one of its partitions) see each
// other's blocks, and the exclusive open of one says nothing of the other.
std::string ModrvLoopSharingInUse(dev_t device);
