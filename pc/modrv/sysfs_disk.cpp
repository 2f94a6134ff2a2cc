// The device nodes behind the units as sysfs, /proc/self/mountinfo and /proc/PID/fd show them.
#include "pc/modrv/sysfs_disk.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Resolves symbolic links to an absolute path. A path that is missing or cannot be resolved gives
// an empty string, which the callers test as "no such device".
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Works on the text alone: on a resolved sysfs path, ".../block/sdb/sdb1" gives ".../block/sdb",
// which is how a partition leads to its disk.
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A file that is missing or cannot be read gives an empty string, so callers take an absent
// attribute and an empty one alike.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Names starting with a dot are left out, which drops "." and ".." as well. A directory that
// cannot be opened gives an empty list, the same as an empty one.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(listing);
  }
  return names;
}

// A disk that says it is not removable, or a volume over one; a disk without the attribute
// (or a sysfs that cannot be read) is taken as removable, since nothing says otherwise.
bool FixedUnder(const std::string& dir, int depth) {
  if (depth > 8) return false;  // stacks are shallow; a loop in sysfs would be a kernel fault
  // A loop device is never fixed, whatever its removable attribute says.
  if (BaseName(dir).rfind("loop", 0) == 0) return false;
  // The removable attribute and the slaves are read from the whole disk, so a partition is first
  // traced to its parent directory.
  std::string disk = Exists(dir + "/partition") ? Parent(dir) : dir;
  std::vector<std::string> slaves = Entries(disk + "/slaves");
  if (!slaves.empty()) {
    for (const std::string& slave : slaves) {
      // One fixed disk anywhere below makes the whole volume fixed. The entries under slaves are
      // links, resolved so that the next level sees the real directory and can find its parent.
      if (FixedUnder(RealPath(disk + "/slaves/" + slave), depth + 1)) return true;
    }
    return false;
  }
  return FirstLine(disk + "/removable") == "0";
}

// The block devices ("8:16") of the whole disk and of each partition of it.
std::vector<std::string> DiskDevices(const std::string& wholeDir) {
  std::vector<std::string> devices;
  if (wholeDir.empty()) return devices;
  devices.push_back(FirstLine(wholeDir + "/dev"));
  for (const std::string& name : Entries(wholeDir)) {
    if (Exists(wholeDir + "/" + name + "/partition")) devices.push_back(FirstLine(wholeDir + "/" + name + "/dev"));
  }
  return devices;
}

// An sg node's own directory is not the disk's, so its disk is looked up by name under /sys/block.
// Empty when the node has no disk, which DiskDevices and AddStacked both accept.
std::string WholeDir(const SysfsDisk& disk) {
  if (disk.character) return disk.wholeDisk.empty() ? std::string() : RealPath("/sys/block/" + disk.wholeDisk);
  return disk.partition ? Parent(disk.dir) : disk.dir;
}

// Devices that reach what the node reaches: a partition's own block device ("b8:17"); for a
// whole disk or an sg node, the disk's block devices and its sg node ("c21:2").
std::vector<std::string> DriveDevices(const SysfsDisk& disk) {
  std::vector<std::string> devices;
  // Only the partition itself counts: a mount or an open descriptor on a sibling partition or on
  // the whole disk does not match.
  if (disk.partition) return {"b" + FirstLine(disk.dir + "/dev")};
  // A character device that is no SCSI device's node (a test's stand-in) reaches no drive.
  if (disk.character && disk.drive.empty()) return devices;
  for (const std::string& device : DiskDevices(WholeDir(disk))) devices.push_back("b" + device);
  for (const std::string& sg : Entries(disk.drive + "/scsi_generic")) {
    devices.push_back("c" + FirstLine(disk.drive + "/scsi_generic/" + sg + "/dev"));
  }
  // May repeat an entry the scsi_generic listing already gave; the list is only searched, so a
  // duplicate changes nothing.
  if (disk.character) devices.push_back("c" + FirstLine(disk.dir + "/dev"));
  return devices;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  for (const std::string& each : items) {
    if (each == item) return true;
  }
  return false;
}

// Must give the same form as DriveDevices, a "b" or "c" before major:minor, since the two are
// compared as text. The letter matters because block 8:16 and character 8:16 are different
// devices.
std::string DeviceText(const struct stat& info) {
  return std::string(S_ISCHR(info.st_mode) ? "c" : "b") + std::to_string(major(info.st_rdev)) + ":" +
         std::to_string(minor(info.st_rdev));
}

void AddMounts(const std::vector<std::string>& devices, std::vector<std::string>* holders) {
  std::ifstream in("/proc/self/mountinfo");
  std::string id, parent, device, root, point;
  std::string rest;
  // The third field of a mountinfo line is the major:minor of the mounted filesystem and the fifth
  // its mount point. The rest of the line is read and dropped so that the next pass starts on a
  // new line.
  while (in >> id >> parent >> device >> root >> point) {
    std::getline(in, rest);
    if (Contains(devices, "b" + device)) holders->push_back("mounted on " + point);
  }
}

// Volumes built on the device, from the holders directories. A partition is asked for its own
// holders only; a whole disk also for those of each of its partitions, since a volume on sdb1 is
// listed under sdb1 and not under sdb.
void AddStacked(const SysfsDisk& disk, std::vector<std::string>* holders) {
  std::string wholeDir = disk.partition ? disk.dir : WholeDir(disk);
  if (wholeDir.empty()) return;
  std::vector<std::string> dirs = {wholeDir};
  for (const std::string& name : Entries(wholeDir)) {
    if (!disk.partition && Exists(wholeDir + "/" + name + "/partition")) dirs.push_back(wholeDir + "/" + name);
  }
  for (const std::string& dir : dirs) {
    for (const std::string& holder : Entries(dir + "/holders")) {
      // Only device-mapper volumes have dm/name, giving "held by dm-0 (name)"; other holders show
      // the kernel name alone.
      std::string volume = FirstLine(dir + "/holders/" + holder + "/dm/name");
      holders->push_back("held by " + holder + (volume.empty() ? "" : " (" + volume + ")"));
    }
  }
}

void AddProcesses(const std::vector<std::string>& devices, std::vector<std::string>* holders) {
  std::string self = std::to_string(getpid());
  for (const std::string& pid : Entries("/proc")) {
    // Only the numeric entries of /proc are processes. This process is passed over, or its own
    // descriptor on the unit would count as a holder.
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::string fds = "/proc/" + pid + "/fd";
    // A process whose fd directory may not be read gives an empty list and goes unreported, so
    // without root the result can miss holders.
    for (const std::string& fd : Entries(fds)) {
      struct stat info {};
      // stat follows the descriptor's link to the node itself, so the match is by device number
      // and holds whatever path the process opened.
      if (stat((fds + "/" + fd).c_str(), &info) != 0 || !(S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode))) continue;
      if (!Contains(devices, DeviceText(info))) continue;
      holders->push_back("open in process " + pid + " (" + FirstLine("/proc/" + pid + "/comm") + ")");
      // One line for each process, however many descriptors it has on the drive.
      break;
    }
  }
}
}  // namespace

// Fills the description from a stat of the node. Anything but a block or character device, or one
// sysfs does not list, comes back with known unset, which the other functions here check before
// using the rest.
SysfsDisk SysfsDescribe(const struct stat& info) {
  SysfsDisk disk;
  if (!S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode)) return disk;
  disk.character = S_ISCHR(info.st_mode);
  std::string link = std::string(disk.character ? "/sys/dev/char/" : "/sys/dev/block/") +
                     std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  disk.dir = RealPath(link);
  if (disk.dir.empty()) return disk;
  disk.known = true;
  disk.name = BaseName(disk.dir);
  if (disk.character) {
    // An sg node's directory sits under its SCSI device, which lists the disk's block device.
    disk.drive = RealPath(disk.dir + "/device");
    std::vector<std::string> blocks = Entries(disk.drive + "/block");
    if (!blocks.empty()) disk.wholeDisk = blocks.front();
    return disk;
  }
  disk.partition = Exists(disk.dir + "/partition");
  disk.stacked = Exists(disk.dir + "/dm") || Exists(disk.dir + "/md") || !Entries(disk.dir + "/slaves").empty();
  disk.loop = disk.name.rfind("loop", 0) == 0;
  disk.fixed = FixedUnder(disk.dir, 0);
  // For sdb1 at 8:17, /sys/dev/block/8:17 resolves to ".../block/sdb/sdb1": whole becomes
  // ".../block/sdb" and wholeDisk "sdb".
  std::string whole = disk.partition ? Parent(disk.dir) : disk.dir;
  disk.wholeDisk = BaseName(whole);
  // The device link leads to the same SCSI device directory that an sg node's does, so
  // SysfsSameDrive can match the two by path.
  disk.drive = RealPath(whole + "/device");
  // Volumes without a device link, such as device-mapper ones, stand for their own drive, so that
  // drive is never empty for a known block device.
  if (disk.drive.empty()) disk.drive = whole;
  return disk;
}

// A whole disk and its partition, or a disk and its sg node, are the same drive. Two different
// partitions of one disk are not, since they share no blocks: sdb1 with sdb2 gives false, sdb1
// with sdb gives true.
bool SysfsSameDrive(const SysfsDisk& a, const SysfsDisk& b) {
  if (!a.known || !b.known || a.drive.empty() || a.drive != b.drive) return false;
  return !(a.partition && b.partition && a.name != b.name);
}

// An empty list can also mean that sysfs does not know the device, not only that nobody holds it.
std::vector<std::string> SysfsHolders(const SysfsDisk& disk) {
  std::vector<std::string> holders;
  if (!disk.known) return holders;
  std::vector<std::string> devices = DriveDevices(disk);
  AddMounts(devices, &holders);
  AddStacked(disk, &holders);
  AddProcesses(devices, &holders);
  return holders;
}

std::vector<std::string> SysfsOpeners(const SysfsDisk& disk) {
  std::vector<std::string> holders;
  if (disk.known) AddProcesses(DriveDevices(disk), &holders);
  return holders;
}

std::string SysfsJoin(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item is joined by "and", the others by commas: three items read "a, b and c", two
    // read "a and b".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}
