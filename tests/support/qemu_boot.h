// Booting disk images in QEMU from a test: the steps go to tests/support/qemu_boot.sh, the one
// boot harness of the tree, which prints the last screen it read.
#pragma once
#include <string>
#include <vector>

#include "support/host_tools.h"

struct BootDisk {
  std::string path;      // a raw image of 512-byte sectors
  std::string geometry;  // "C,H,S" that the BIOS reports for it, or empty for QEMU's own
};

struct BootResult {
  bool seen;           // every --wait was met
  std::string screen;  // the last screen read, 25 lines of 80 (or QEMU's complaint)
};

inline bool HaveQemu() { return HaveTool("qemu-system-i386") && HaveTool("socat"); }

// Boots `disks` (the first is the boot disk, 0x80) and runs `steps`, the harness's step
// arguments ("--wait", "TEXT", "--key", "ret", ...), each wait bounded by `seconds`.
inline BootResult Boot(const std::vector<BootDisk>& disks, const std::vector<std::string>& steps,
                       int seconds = 20) {
  std::string command = "bash " + ShellQuoted(std::string(TEST_SOURCE_DIR) + "/tests/support/qemu_boot.sh") +
                        " --timeout " + std::to_string(seconds);
  for (const BootDisk& disk : disks) {
    command += " --disk " + ShellQuoted(disk.path);
    if (!disk.geometry.empty()) command += " --geometry " + disk.geometry;
  }
  for (const std::string& step : steps) command += " " + ShellQuoted(step);
  CommandResult run = RunCommand(command);
  return {run.status == 0, run.output};
}

// How often `what` stands on `screen`, read as one text.
inline size_t CountOnScreen(const std::string& screen, const std::string& what) {
  std::string text;
  for (char c : screen)
    if (c != '\n') text += c;
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
