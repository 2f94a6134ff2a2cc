// The loop devices' backing files, as the kernel reports them.
#include "pc/modrv/loop_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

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
  int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
}  // namespace

std::string ModrvLoopDeviceOver(const struct stat& file) {
  DIR* blocks = opendir("/sys/block");
  if (blocks == nullptr) return "";
  std::string found;
  while (dirent* entry = readdir(blocks)) {
    std::string name = entry->d_name;
    if (name.rfind("loop", 0) != 0) continue;
    // Only an attached loop device has the "loop" directory.
    if (access(("/sys/block/" + name + "/loop").c_str(), F_OK) != 0) continue;
    FileId id{};
    if (BackingFile(name, &id) && id.device == file.st_dev && id.inode == file.st_ino) {
      found = "/dev/" + name;
      break;
    }
  }
  closedir(blocks);
  return found;
}
