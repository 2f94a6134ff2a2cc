// Which loop device the kernel has attached to an image file. The kernel writes such a file
// behind the driver's back and takes no lock on it, so the driver asks before it serves one.
#pragma once
#include <string>
#include <sys/stat.h>

// The loop device ("/dev/loop3") whose backing file is `file` (the same device and inode),
// or an empty string when no loop device uses it.
std::string ModrvLoopDeviceOver(const struct stat& file);
