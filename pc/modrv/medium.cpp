// Image files and block devices behind the MO units.
#include "pc/modrv/medium.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/modrv/block_length_guess.h"
#include "pc/modrv/loop_devices.h"
#include "pc/modrv/scsi_drive.h"

namespace {
constexpr uint32_t kNewMediumBlocks = 310352;  // 640 MB of 2048-byte blocks
constexpr uint32_t kDefaultBlockLength = 2048;
constexpr uint64_t kMaxSectors = uint64_t{1} << 32;  // requests carry 32-bit sector numbers

bool Refuse(std::string* error, const ModrvUnit& unit, const std::string& why) {
  *error = unit.path + ": " + why;
  return false;
}

std::string Errno(int code) { return std::strerror(code); }

bool CheckSectorLimit(const ModrvUnit& unit, std::string* error) {
  if (uint64_t{unit.blockCount} * (unit.blockLength / 512) > kMaxSectors) {
    return Refuse(error, unit, std::to_string(unit.blockCount) + " blocks of " + std::to_string(unit.blockLength) +
                                   " bytes are more than the 2^32 sectors a request can address");
  }
  return true;
}

bool OpenDevice(ModrvUnit* unit, bool character, std::string* error) {
  // O_EXCL on a block device fails with EBUSY while it is mounted or held by another (on an
  // sg node, while another program has it open). O_NONBLOCK lets a drive without a medium
  // be opened, so that it can be listed as not ready.
  int flags = O_EXCL | O_NONBLOCK | O_CLOEXEC;
  int fd = open(unit->path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    fd = open(unit->path.c_str(), O_RDONLY | flags);
    unit->readOnly = fd >= 0;
  }
  if (fd < 0) {
    if (errno == EBUSY) return Refuse(error, *unit, "the device is in use (mounted or opened by another program)");
    return Refuse(error, *unit, "cannot open the device: " + Errno(errno));
  }
  unit->fd = fd;
  unit->isDevice = true;
  if (ModrvScsiIdentify(unit)) {
    // The drive's MODE SENSE tells write protection; the mode of the open does not.
    unit->readOnly = false;
    return ModrvScsiStart(unit, error);
  }
  if (character) return Refuse(error, *unit, "not an image file, a block device or a SCSI generic node");
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint64_t bytes = 0;
  int sectorSize = 0;
  int readOnly = 0;
  if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ioctl(fd, BLKSSZGET, &sectorSize) != 0) {
    return Refuse(error, *unit, "cannot read the device's size: " + Errno(errno));
  }
  if (ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0) unit->readOnly = true;
  uint32_t length = static_cast<uint32_t>(sectorSize);
  if (unit->blockLength == 0) unit->blockLength = length;
  if (length != 512 && length != 1024 && length != 2048 && length != 4096) {
    return Refuse(error, *unit,
                  "the device's block length is " + std::to_string(length) + ", not 512, 1024, 2048 or 4096");
  }
  if (unit->blockLength != length) {
    return Refuse(error, *unit, "the device's block length is " + std::to_string(length) + ", not " +
                                    std::to_string(unit->blockLength));
  }
  uint64_t available = bytes / length;
  if (unit->blockCount == 0) unit->blockCount = static_cast<uint32_t>(std::min<uint64_t>(available, UINT32_MAX));
  if (unit->blockCount == 0) return Refuse(error, *unit, "the device is empty");
  if (unit->blockCount > available) {
    return Refuse(error, *unit, "blocks=" + std::to_string(unit->blockCount) + " is beyond the device's size (" +
                                    std::to_string(available) + " blocks of " + std::to_string(length) + " bytes)");
  }
  return CheckSectorLimit(*unit, error);
}

// How to make the image a user meant, for the refusal of one that is missing or empty.
std::string HowToCreate(const ModrvUnit& unit) {
  return "give its size to make it a new medium: --unit path=" + unit.path + ",blocks=N (" +
         std::to_string(kNewMediumBlocks) + " blocks of 2048 bytes are 640 MB)";
}

std::string LengthText(uint32_t length) { return std::to_string(length) + "-byte blocks"; }

// The block length of an existing image: block= when given, else the one length its own
// bytes say, else the default. A given length that the bytes contradict is kept (the user
// may know better, as for a medium being re-made), with a note that says so.
void TakeBlockLength(ModrvUnit* unit, uint64_t size) {
  BlockLengthGuess guess = GuessBlockLength(unit->fd, size);
  if (unit->blockLength != 0) {
    if (guess.length != 0 && guess.length != unit->blockLength) {
      unit->lengthNote = "served as " + LengthText(unit->blockLength) + " as block= says, although " +
                         guess.sign + " says " + std::to_string(guess.length);
    }
    return;
  }
  if (guess.length != 0) {
    unit->blockLength = guess.length;
    unit->lengthNote = "served as " + LengthText(guess.length) + ", as " + guess.sign + " says";
    return;
  }
  unit->blockLength = kDefaultBlockLength;
  if (guess.ambiguous) {
    unit->lengthNote = "served as " + LengthText(kDefaultBlockLength) + ", since " + guess.sign +
                       " (block= chooses)";
  }
}

bool OpenImage(ModrvUnit* unit, const struct stat& info, std::string* error) {
  // The kernel takes no lock on a loop device's backing file, and writes it behind ours.
  std::string loop = ModrvLoopDeviceOver(info);
  if (!loop.empty()) {
    return Refuse(error, *unit, "the image is in use: " + loop + " is attached to it (losetup -d " + loop +
                                    " lets it go)");
  }
  // Root may write any file, so a read-only image is judged from its mode, and then opened
  // read-only so that nothing can write it.
  unit->readOnly = unit->readOnlyRun || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  int fd = open(unit->path.c_str(), (unit->readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return Refuse(error, *unit, "cannot open the image: " + Errno(errno));
  unit->fd = fd;
  // A run that only reads shares the image with other readers, but not with a writer.
  if (flock(fd, (unit->readOnlyRun ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Refuse(error, *unit, "the image is in use by another program (it is locked)");
    return Refuse(error, *unit, "cannot lock the image: " + Errno(errno));
  }
  uint64_t size = static_cast<uint64_t>(info.st_size);
  TakeBlockLength(unit, size);
  if (unit->blockCount == 0) {
    // An empty file is no medium of any size: a user who made it names the size.
    // A run that only reads never makes a medium, so it gives no hint to make one.
    if (size == 0) {
      return Refuse(error, *unit,
                    unit->readOnlyRun ? "the image is empty: it holds no medium to read"
                                      : "the image is empty; " + HowToCreate(*unit));
    }
    uint64_t blocks = size / unit->blockLength;
    if (blocks == 0) {
      return Refuse(error, *unit, "the image is smaller than one block of " + std::to_string(unit->blockLength) + " bytes");
    }
    unit->blockCount = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
  }
  if (!CheckSectorLimit(*unit, error)) return false;
  if (unit->readOnlyRun && ModrvMediumBytes(*unit) > size) {
    return Refuse(error, *unit, "the image is shorter than " + std::to_string(unit->blockCount) +
                                    " blocks, and a run that only reads never extends it");
  }
  if (unit->readOnly && ModrvMediumBytes(*unit) > size) {
    return Refuse(error, *unit, "the image is read-only and shorter than " + std::to_string(unit->blockCount) +
                                    " blocks, so it cannot be extended");
  }
  return true;
}

int FullTransfer(int fd, uint8_t* data, size_t length, uint64_t offset, bool write) {
  while (length > 0) {
    ssize_t done = write ? pwrite(fd, data, length, static_cast<off_t>(offset)) : pread(fd, data, length, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return EIO;  // the medium ended early
    data += done;
    length -= static_cast<size_t>(done);
    offset += static_cast<uint64_t>(done);
  }
  return 0;
}

int ZeroFill(int fd, uint64_t bytes) {
  std::vector<uint8_t> zeros(1 << 20, 0);
  for (uint64_t offset = 0; offset < bytes; offset += zeros.size()) {
    size_t length = static_cast<size_t>(std::min<uint64_t>(zeros.size(), bytes - offset));
    if (int result = FullTransfer(fd, zeros.data(), length, offset, true)) return result;
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}
}  // namespace

uint64_t ModrvMediumBytes(const ModrvUnit& unit) { return uint64_t{unit.blockCount} * unit.blockLength; }

bool ModrvOpenMedium(ModrvUnit* unit, std::string* error) {
  unit->created = false;
  unit->extended = false;
  unit->formerBytes = 0;
  unit->readOnly = false;
  unit->isDevice = false;
  unit->lengthNote.clear();
  unit->scsi = false;
  struct stat info {};
  if (stat(unit->path.c_str(), &info) != 0) {
    if (errno != ENOENT) return Refuse(error, *unit, "cannot open: " + Errno(errno));
    // A word given by mistake (a key name without its quotes) must not become an image:
    // only the default unit, or a unit whose size is given, makes a missing one.
    if (unit->readOnlyRun) return Refuse(error, *unit, "no such image (a run that only reads never makes one)");
    if (unit->blockCount == 0 && !unit->defaultUnit) return Refuse(error, *unit, "no such image; " + HowToCreate(*unit));
    unit->created = true;
    if (unit->blockLength == 0) unit->blockLength = kDefaultBlockLength;
    if (unit->blockCount == 0) unit->blockCount = kNewMediumBlocks;
    return CheckSectorLimit(*unit, error);
  }
  if (S_ISBLK(info.st_mode)) return OpenDevice(unit, false, error);
  if (S_ISCHR(info.st_mode)) return OpenDevice(unit, true, error);
  if (S_ISREG(info.st_mode)) return OpenImage(unit, info, error);
  return Refuse(error, *unit, "not an image file or a block device");
}

bool ModrvPrepareMedium(ModrvUnit* unit, std::string* error) {
  if (unit->isDevice) return true;
  uint64_t bytes = ModrvMediumBytes(*unit);
  if (unit->created) {
    int fd = open(unit->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      unit->created = false;  // nothing of ours to remove
      return Refuse(error, *unit, "cannot create the image: " + Errno(errno));
    }
    unit->fd = fd;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Refuse(error, *unit, "cannot lock the image: " + Errno(errno));
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) return Refuse(error, *unit, "cannot size the image: " + Errno(errno));
    return true;
  }
  struct stat info {};
  if (fstat(unit->fd, &info) != 0) return Refuse(error, *unit, "cannot read the image's size: " + Errno(errno));
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size < bytes) {
    // Growing with ftruncate leaves the new part a hole: nothing is written.
    if (ftruncate(unit->fd, static_cast<off_t>(bytes)) != 0) {
      return Refuse(error, *unit, "cannot extend the image to " + std::to_string(unit->blockCount) + " blocks: " + Errno(errno));
    }
    unit->extended = true;
    unit->formerBytes = size;
  }
  return true;
}

void ModrvCloseMedium(ModrvUnit* unit, bool undo) {
  if (undo && unit->extended && unit->fd >= 0 && ftruncate(unit->fd, static_cast<off_t>(unit->formerBytes)) != 0) {
    // Nothing more can be done; the image keeps its sparse tail.
  }
  if (undo && unit->created && unit->fd >= 0) unlink(unit->path.c_str());
  // A block device's writes may still sit in its page cache, which only a flush or the
  // device's last close (not ours while udev or others have it open) writes out.
  if (unit->fd >= 0 && unit->isDevice && !unit->readOnly && !unit->scsi) fsync(unit->fd);
  if (unit->fd >= 0 && unit->scsi) {
    ModrvScsiRelease(unit);
    // The blocks went to the drive past the kernel's cache of the disk: what it holds is
    // dropped, and the partition table read again, so that the system sees the new medium.
    ioctl(unit->fd, BLKFLSBUF, 0);
    ioctl(unit->fd, BLKRRPART, 0);
  }
  if (unit->fd >= 0) close(unit->fd);  // also drops the flock
  unit->fd = -1;
}

int ModrvReadSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer) {
  return FullTransfer(unit.fd, buffer, size_t{count} * 512, uint64_t{sector} * 512, false);
}

int ModrvWriteSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, const uint8_t* buffer) {
  return FullTransfer(unit.fd, const_cast<uint8_t*>(buffer), size_t{count} * 512, uint64_t{sector} * 512, true);
}

int ModrvClearMedium(const ModrvUnit& unit) {
  uint64_t bytes = ModrvMediumBytes(unit);
  if (unit.isDevice) {
    // BLKZEROOUT promises zeros (the kernel uses the device's write-zeroes offload, or writes
    // zeros itself); a discard alone may leave old data readable on some devices.
    uint64_t range[2] = {0, bytes};
    if (ioctl(unit.fd, BLKZEROOUT, range) == 0) return 0;
    return ZeroFill(unit.fd, bytes);
  }
  if (fallocate(unit.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  return ZeroFill(unit.fd, bytes);
}
