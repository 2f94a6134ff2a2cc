// What the kernel's sysfs tells of the device node behind a unit: whether it is a whole disk,
// a partition or a volume stacked on other disks (device-mapper, md), whether the disks under
// it are removable, which drive it is (one name for a drive's sd and sg nodes), and who else
// holds it (a mount, a stacked volume, another process). SCSI commands reach the whole drive
// whatever node they are sent through, so only a whole disk or an sg node is sent them.
#pragma once
#include <string>
#include <sys/stat.h>
#include <vector>

struct SysfsDisk {
  bool known = false;      // sysfs has the device
  bool character = false;  // an sg node (a character device), not a block device
  std::string name;        // the kernel's name: "sdb1", "dm-0", "sg2"
  std::string dir;         // its sysfs directory
  bool partition = false;  // a partition of a disk: its commands would go to the whole disk
  bool stacked = false;    // a device-mapper or md volume, over the disks it names as slaves
  bool loop = false;
  // Some disk under it (itself, the disk of a partition, the slaves of a volume) says it
  // is not removable, and it is no loop device: a fixed disk. False when sysfs cannot tell.
  bool fixed = false;
  // One name per drive: the sysfs directory of the device behind the whole disk (the SCSI
  // device an sd and an sg node share), or the whole disk's own directory without one.
  std::string drive;
  // The block device of the whole disk ("sdb" for sdb1, the sd disk of an sg node), or
  // empty when it has none.
  std::string wholeDisk;
};

// Reads sysfs for the device `info` describes (a block or character device); known stays
// false for anything else or when sysfs is not there.
SysfsDisk SysfsDescribe(const struct stat& info);

// Only a whole disk or an sg node may be sent SCSI commands: a partition's or a stacked
// volume's would reach the whole drive beneath it.
inline bool SysfsTakesDriveCommands(const SysfsDisk& disk) {
  return !disk.known || (!disk.partition && !disk.stacked);
}

// The two nodes reach one drive, or one of them is a partition of the other's disk: their
// extents overlap. Two partitions of one disk do not.
bool SysfsSameDrive(const SysfsDisk& a, const SysfsDisk& b);

// What holds the device or any partition of its disk, as far as the system shows it: each
// mount ("mounted on /media/x"), each stacked volume over it ("held by dm-0 (vg-lv)"), each
// other process that has one of its nodes open ("open in process 812 (qemu-system-x86)"),
// its sg node included.
std::vector<std::string> SysfsHolders(const SysfsDisk& disk);

// Only the processes of SysfsHolders: the ones other than this one that have the disk, a
// partition of it or its sg node open.
std::vector<std::string> SysfsOpeners(const SysfsDisk& disk);

// "a, b and c".
std::string SysfsJoin(const std::vector<std::string>& items);
