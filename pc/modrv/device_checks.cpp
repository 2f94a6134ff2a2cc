// The checks of a unit's device that sysfs and the medium's size decide.
#include "pc/modrv/device_checks.h"

#include <cstdio>
#include <sys/stat.h>

#include "pc/modrv/shown_name.h"

namespace {
constexpr uint64_t kMaxSectors = uint64_t{1} << 32;
constexpr uint64_t kMaxBlocks = 0xFFFFFFFE;  // all ones means "unknown" in the medium info

// A path that cannot be stat'ed gives a default SysfsDisk, not an error, so callers cannot tell
// the two apart.
SysfsDisk DiskAt(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? SysfsDescribe(info) : SysfsDisk{};
}
}  // namespace

// The stricter of two limits decides: 2048-byte blocks span 4 sectors, so 2^30 blocks fit, while
// for 512-byte blocks the block count limit of 4294967294 is reached first.
bool ModrvBlocksAddressable(uint64_t blocks, uint32_t blockLength) {
  // A length under 512 counts as one sector, which keeps the divisor below from being zero.
  uint64_t perBlock = blockLength / 512 != 0 ? blockLength / 512 : 1;
  // Dividing the sector limit, instead of multiplying `blocks`, cannot overflow.
  return blocks <= kMaxBlocks && blocks <= kMaxSectors / perBlock;
}

std::string ModrvTooLargeText(uint64_t blocks, uint32_t blockLength) {
  char size[32];
  // The product is taken in double because it may exceed 64 bits.
  std::snprintf(size, sizeof size, "%.0f GiB", static_cast<double>(blocks) * blockLength / (1024.0 * 1024 * 1024));
  return "the medium has " + std::to_string(blocks) + " blocks of " + std::to_string(blockLength) + " bytes (" + size +
         "), more than the formats can lay out (at most 4294967294 blocks and 2 TiB); blocks= serves a part of it";
}

// Reads unit->sysfs, so that must be filled in first. A refused unit keeps its earlier
// openersNote.
bool ModrvCheckBlockDevice(ModrvUnit* unit, std::string* error) {
  if (unit->sysfs.fixed && !unit->fixedAllowed) {
    *error = ModrvShownName(unit->path) + " is a fixed disk; give fixed=1 to serve it anyway";
    return false;
  }
  ModrvNoteOpeners(unit);
  return true;
}

void ModrvNoteOpeners(ModrvUnit* unit) {
  std::vector<std::string> openers = SysfsOpeners(unit->sysfs);
  // Cleared first, so that a repeated call drops openers that have since gone.
  unit->openersNote.clear();
  if (!openers.empty()) {
    unit->openersNote = "is also " + SysfsJoin(openers) +
                        " (not exclusively: the drive is shared with it, and its writes may meet ours)";
  }
}

std::string ModrvInUseText(const SysfsDisk& disk) {
  std::vector<std::string> holders = SysfsHolders(disk);
  if (!holders.empty()) return SysfsJoin(holders);
  return "held exclusively by a program or the kernel, though no mount, stacked volume or process that has it "
         "open shows";
}

std::string ModrvInUseTextOf(const std::string& path) { return ModrvInUseText(DiskAt(path)); }

// The text describes `second` in terms of `first`, so the order of arguments matters: with
// /dev/sdb1 first and /dev/sdb second it reads "is the whole disk of /dev/sdb1".
std::string ModrvSameDriveText(const std::string& first, const std::string& second) {
  SysfsDisk a = DiskAt(first);
  SysfsDisk b = DiskAt(second);
  if (!SysfsSameDrive(a, b)) return "";
  if (a.partition != b.partition) {
    return b.partition ? "is a partition on the same drive as " + first : "is the whole disk of " + first;
  }
  return "is the same drive as " + first + (a.character != b.character ? " (its sd and sg nodes)" : "");
}
