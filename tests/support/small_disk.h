// A small disk for the full-disk cases: a tmpfs of a given size mounted on a directory of its
// own (made fresh, so that tests can run side by side), unmounted and removed afterwards.
// Mounting needs root, as the test machines run.
#pragma once
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct SmallDisk {
  std::string dir;
  bool mounted = false;

  explicit SmallDisk(unsigned kilobytes) {
    char pattern[] = "/tmp/small-disk-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    mounted = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
    if (!dir.empty()) rmdir(dir.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};
