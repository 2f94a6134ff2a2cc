// Files that the kernel makes up (/proc, /sys, debugfs and the like): they look like regular
// files, but a write sets a kernel attribute and ftruncate "succeeds" and changes nothing,
// so none of them is ever a medium.
#pragma once

// The name of the kernel file system `fd` lies on ("proc", "sysfs"), or nullptr for any
// other (a disk file system, tmpfs, a network file system) or when it cannot be told.
const char* ModrvKernelFileSystem(int fd);
