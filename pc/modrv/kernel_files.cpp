// Kernel file systems by their statfs magic.
#include "pc/modrv/kernel_files.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {
struct KernelFileSystem {
  unsigned long magic;
  const char* name;
};

// What holds kernel state rather than stored bytes. tmpfs, overlay and network file systems
// hold real files and are not listed: an image there is as good as on a disk.
constexpr KernelFileSystem kKernelFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {HUGETLBFS_MAGIC, "hugetlbfs"},
    {NSFS_MAGIC, "nsfs"},
    {PIPEFS_MAGIC, "pipefs"},
    {SOCKFS_MAGIC, "sockfs"},
    {ANON_INODE_FS_MAGIC, "anon_inodefs"},
    {USBDEVICE_SUPER_MAGIC, "usbfs"},
    {0x62656570, "configfs"},
    {0x65735543, "fusectl"},
    {0x19800202, "mqueue"},
};
}  // namespace

const char* ModrvKernelFileSystem(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return nullptr;
  // f_type is signed on some ABIs: compare its 32 bits.
  auto type = static_cast<unsigned long>(static_cast<unsigned int>(info.f_type));
  for (const KernelFileSystem& fs : kKernelFileSystems) {
    if (fs.magic == type) return fs.name;
  }
  return nullptr;
}
