// The loop devices' backing files, as the kernel reports them.
#include "pc/modrv/loop_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
struct FileId {
  dev_t device;
  ino_t inode;
};

// The backing file of an attached loop device. The kernel's own record (LOOP_GET_STATUS64)
// holds whatever the file is called now; where the device node cannot be opened (a /dev
// without it), the name sysfs gives is looked up instead.
bool BackingFile(const std::string& name, FileId* id) {
  std::string node = "/dev/" + name;
  int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    loop_info64 info{};
    bool attached = ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    close(fd);
    if (!attached) return false;
    // lo_device is encoded as stat's st_dev is.
    *id = FileId{static_cast<dev_t>(info.lo_device), static_cast<ino_t>(info.lo_inode)};
    return true;
  }
  std::ifstream in("/sys/block/" + name + "/loop/backing_file");
  std::string path;
  struct stat info {};
  if (!std::getline(in, path) || stat(path.c_str(), &info) != 0) return false;
  *id = FileId{info.st_dev, info.st_ino};
  return true;
}

// The attached loop devices ("loop0", ...), as sysfs lists them: only an attached one has
// the "loop" directory.
std::vector<std::string> AttachedLoopDevices() {
  std::vector<std::string> names;
  DIR* blocks = opendir("/sys/block");
  if (blocks == nullptr) return names;
  while (dirent* entry = readdir(blocks)) {
    std::string name = entry->d_name;
    if (name.rfind("loop", 0) != 0) continue;
    if (access(("/sys/block/" + name + "/loop").c_str(), F_OK) != 0) continue;
    names.push_back(name);
  }
  closedir(blocks);
  return names;
}

// "7:3" as sysfs and mountinfo write a device number.
std::string NumberText(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// The sysfs name of block device `device` ("loop3"), or "" when sysfs does not know it.
std::string SysfsName(dev_t device) {
  char target[4096];
  std::string link = "/sys/dev/block/" + NumberText(device);
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return "";
  std::string path(target, static_cast<size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

// The device numbers of loop device `name` and of its partitions ("7:3", "259:0", ...).
std::vector<std::string> DeviceNumbers(const std::string& name) {
  std::vector<std::string> numbers;
  std::string dir = "/sys/block/" + name;
  auto add = [&numbers](const std::string& file) {
    std::ifstream in(file);
    std::string number;
    if (std::getline(in, number) && !number.empty()) numbers.push_back(number);
  };
  add(dir + "/dev");
  if (DIR* entries = opendir(dir.c_str())) {
    while (dirent* entry = readdir(entries)) {
      std::string part = entry->d_name;
      if (part.rfind(name + "p", 0) == 0) add(dir + "/" + part + "/dev");
    }
    closedir(entries);
  }
  return numbers;
}

// Where one of `numbers` is mounted (its mount point), or "" when none is.
std::string MountPointOf(const std::vector<std::string>& numbers) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // "36 35 98:0 /root /mnt/point options ...": the third field is the device number.
    std::istringstream fields(line);
    std::string id, parent, number, root, point;
    if (!(fields >> id >> parent >> number >> root >> point)) continue;
    for (const std::string& wanted : numbers) {
      if (number == wanted) return point;
    }
  }
  return "";
}

// Whether sysfs says `name` has holders (a device-mapper or md volume over it).
bool HasHolders(const std::string& name) {
  DIR* holders = opendir(("/sys/block/" + name + "/holders").c_str());
  if (holders == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(holders)) {
    if (entry->d_name[0] != '.') any = true;
  }
  closedir(holders);
  return any;
}

// Whether loop device `name` or one of its partitions is held by another exclusive open
// (a mount, a device-mapper volume, another program, another unit of this run). A device
// attached with autoclear is let go by the kernel at the last close, so it is never opened
// here: only its holders tell.
bool HeldExclusively(const std::string& name) {
  if (HasHolders(name)) return true;
  std::ifstream autoclear("/sys/block/" + name + "/loop/autoclear");
  int flag = 0;
  if (autoclear >> flag && flag != 0) return false;
  std::string node = "/dev/" + name;
  int fd = open(node.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EBUSY;
}
}  // namespace

std::string ModrvLoopDeviceOver(const struct stat& file) {
  for (const std::string& name : AttachedLoopDevices()) {
    FileId id{};
    if (BackingFile(name, &id) && id.device == file.st_dev && id.inode == file.st_ino) return "/dev/" + name;
  }
  return "";
}

std::string ModrvLoopSharingInUse(dev_t device) {
  std::string self = SysfsName(device);
  FileId own{};
  if (self.rfind("loop", 0) != 0 || !BackingFile(self, &own)) return "";
  for (const std::string& name : AttachedLoopDevices()) {
    FileId id{};
    // A partition of a loop device (loop0p1) shares its disk's backing file: that disk is no
    // other loop device, and holding the partition holds it.
    bool ownDisk = self.rfind(name + "p", 0) == 0;
    if (name == self || ownDisk || !BackingFile(name, &id) || id.device != own.device || id.inode != own.inode) continue;
    std::string point = MountPointOf(DeviceNumbers(name));
    if (!point.empty()) return "its backing file also backs /dev/" + name + ", which is mounted on " + point;
    if (HeldExclusively(name)) {
      return "its backing file also backs /dev/" + name + ", which is in use (mounted or opened by another program)";
    }
  }
  return "";
}
