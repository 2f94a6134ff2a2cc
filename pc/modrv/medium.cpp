// Image files and block devices behind the MO units.
#include "pc/modrv/medium.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/modrv/block_length_guess.h"
#include "pc/modrv/device_checks.h"
#include "pc/modrv/kernel_files.h"
#include "pc/modrv/loop_devices.h"
#include "pc/modrv/medium_lock.h"
#include "pc/modrv/scsi_drive.h"
#include "pc/modrv/signature_probe.h"
#include "pc/modrv/shown_name.h"

namespace {
constexpr uint32_t kNewMediumBlocks = 310352;  // 640 MB of 2048-byte blocks
constexpr uint32_t kDefaultBlockLength = 2048;
constexpr uint64_t kMaxSectors = uint64_t{1} << 32;  // requests carry 32-bit sector numbers

bool Refuse(std::string* error, const ModrvUnit& unit, const std::string& why) {
  *error = ModrvShownName(unit.path) + ": " + why;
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

// A device opened on unit->fd (opened by ModrvOpenMedium, which judged it a block device or
// a character device).
bool ServeDevice(ModrvUnit* unit, const struct stat& info, bool character, std::string* error) {
  int fd = unit->fd;
  unit->isDevice = true;
  if (!character) {
    std::string shared = ModrvLoopSharingInUse(info.st_rdev);
    if (!shared.empty()) return Refuse(error, *unit, "the loop device is in use: " + shared);
    // What emulators and disk tools take on a disk, beside the exclusive open (QEMU opens a
    // disk without O_EXCL). An sg node has no such convention: its exclusive open is all.
    std::string locked;
    if (!ModrvLockMedium(fd, false, true, "the device", &locked)) return Refuse(error, *unit, locked);
  }
  if (ModrvScsiIdentify(unit)) {
    // The drive's MODE SENSE tells write protection; the mode of the open does not.
    unit->readOnly = false;
    return ModrvScsiStart(unit, error);
  }
  if (character) return Refuse(error, *unit, "not an image file, a block device or a SCSI generic node");
  if (!ModrvCheckBlockDevice(unit, error)) return false;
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
  if (unit->blockCount == 0 && !ModrvBlocksAddressable(available, length)) {
    return Refuse(error, *unit, ModrvTooLargeText(available, length));
  }
  if (unit->blockCount == 0) unit->blockCount = static_cast<uint32_t>(available);
  if (unit->blockCount == 0) return Refuse(error, *unit, "the device is empty");
  if (unit->blockCount > available) {
    return Refuse(error, *unit, "blocks=" + std::to_string(unit->blockCount) + " is beyond the device's size (" +
                                    std::to_string(available) + " blocks of " + std::to_string(length) + " bytes)");
  }
  return CheckSectorLimit(*unit, error);
}

// How to make the image a user meant, for the refusal of one that is missing or empty.
std::string HowToCreate(const ModrvUnit& unit) {
  return "give its size to make it a new medium: --unit path=" + ModrvShownName(unit.path) + ",blocks=N (" +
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
  // No length was read from the medium: a format over what it holds waits for block=.
  unit->lengthUnsure = true;
  if (guess.ambiguous) {
    unit->lengthNote = "served as " + LengthText(kDefaultBlockLength) + ", since " + guess.sign +
                       " (block= chooses)";
  } else if (ModrvFindsSignature(unit->fd, size, kDefaultBlockLength)) {
    // A blank image needs no word; one that holds a table or a volume does.
    unit->lengthNote = "served as " + LengthText(kDefaultBlockLength) +
                       ", a length not read from the medium (block= chooses)";
  }
}

// An image file opened on unit->fd, `info` its fstat.
bool ServeImage(ModrvUnit* unit, const struct stat& info, std::string* error) {
  // The kernel takes no lock on a loop device's backing file, and writes it behind ours.
  std::string loop = ModrvLoopDeviceOver(info);
  if (!loop.empty()) {
    return Refuse(error, *unit, "the image is in use: " + loop + " is attached to it (losetup -d " + loop +
                                    " lets it go)");
  }
  // A run that only reads shares the image with other readers, but not with a writer.
  std::string locked;
  if (!ModrvLockMedium(unit->fd, unit->readOnlyRun, false, "the image", &locked)) return Refuse(error, *unit, locked);
  unit->formerBytes = static_cast<uint64_t>(info.st_size);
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
    if (!ModrvBlocksAddressable(blocks, unit->blockLength)) {
      return Refuse(error, *unit, ModrvTooLargeText(blocks, unit->blockLength));
    }
    unit->blockCount = static_cast<uint32_t>(blocks);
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

// A missing image: only noted here, and made by ModrvPrepareMedium once every unit opened.
bool NoteMissing(ModrvUnit* unit, std::string* error) {
  struct stat link {};
  if (lstat(unit->path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    return Refuse(error, *unit, "a symbolic link that leads to no file");
  }
  // A word given by mistake (a key name without its quotes) must not become an image:
  // only the default unit, or a unit whose size is given, makes a missing one.
  if (unit->readOnlyRun) return Refuse(error, *unit, "no such image (a run that only reads never makes one)");
  if (unit->blockCount == 0 && !unit->defaultUnit) return Refuse(error, *unit, "no such image; " + HowToCreate(*unit));
  unit->created = true;
  if (unit->blockLength == 0) unit->blockLength = kDefaultBlockLength;
  if (unit->blockCount == 0) unit->blockCount = kNewMediumBlocks;
  return CheckSectorLimit(*unit, error);
}

// Opens the very file the O_PATH descriptor `probe` holds, with `flags`: through its
// /proc/self/fd link, which reaches that file whatever its path names by now. Without /proc
// the path is opened again, and what it opened must be the file judged (else ESTALE).
int Reopen(int probe, const ModrvUnit& unit, const struct stat& named, int flags) {
  std::string self = "/proc/self/fd/" + std::to_string(probe);
  int fd = open(self.c_str(), flags);
  if (fd >= 0 || errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return fd;
  fd = open(unit.path.c_str(), flags);
  if (fd < 0) return fd;
  struct stat opened {};
  bool same = fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  if (same) return fd;
  close(fd);
  errno = ESTALE;
  return -1;
}

// What the descriptor holds decides how the unit is served; the path is not asked again.
// This is the one place every opened image and device passes through.
bool JudgeOpened(ModrvUnit* unit, std::string* error) {
  struct stat info {};
  if (fstat(unit->fd, &info) != 0) return Refuse(error, *unit, "cannot read what was opened: " + Errno(errno));
  if (S_ISBLK(info.st_mode)) return ServeDevice(unit, info, false, error);
  if (S_ISCHR(info.st_mode)) return ServeDevice(unit, info, true, error);
  return ServeImage(unit, info, error);
}

// Opens the file `probe` holds (`named` its fstat) as what it is: an image read-only when
// its mode says so, a device exclusively.
bool OpenJudged(ModrvUnit* unit, int probe, const struct stat& named, std::string* error) {
  bool device = S_ISBLK(named.st_mode) || S_ISCHR(named.st_mode);
  if (!device && !S_ISREG(named.st_mode)) return Refuse(error, *unit, "not an image file or a block device");
  if (!device) {
    if (const char* system = ModrvKernelFileSystem(probe)) {
      return Refuse(error, *unit, std::string("not an image: a file of ") + system +
                                      ", whose contents the kernel makes up (an image is a file on a disk)");
    }
    // Root may write any file, so a read-only image is judged from its mode, and then
    // opened read-only so that nothing can write it.
    unit->readOnly = unit->readOnlyRun || (named.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  }
  // O_EXCL on a block device fails with EBUSY while it is mounted or held by another (on an
  // sg node, while another program has it open). O_NONBLOCK lets a drive without a medium
  // be opened, so that it can be listed as not ready.
  int flags = O_CLOEXEC | O_NOCTTY | (device ? O_EXCL | O_NONBLOCK : 0);
  int fd = Reopen(probe, *unit, named, (unit->readOnly ? O_RDONLY : O_RDWR) | flags);
  if (fd < 0 && !unit->readOnly && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    // A read-only mount, a read-only device, a file this user may not write: served
    // write-protected, so that what it holds can still be shown.
    fd = Reopen(probe, *unit, named, O_RDONLY | flags);
    unit->readOnly = fd >= 0;
  }
  if (fd < 0) {
    if (errno == EBUSY) return Refuse(error, *unit, "the device is in use (" + ModrvInUseTextOf(unit->path) + ")");
    if (errno == ESTALE) return Refuse(error, *unit, "the path named another file when it was opened");
    return Refuse(error, *unit, (device ? "cannot open the device: " : "cannot open the image: ") + Errno(errno));
  }
  unit->fd = fd;
  return JudgeOpened(unit, error);
}

// `zerosPastEnd`: a read past the end of the file gives zeros, as a hole would.
int FullTransfer(int fd, uint8_t* data, size_t length, uint64_t offset, bool write, bool zerosPastEnd) {
  while (length > 0) {
    ssize_t done = write ? pwrite(fd, data, length, static_cast<off_t>(offset)) : pread(fd, data, length, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0 && zerosPastEnd) {
      std::memset(data, 0, length);
      return 0;
    }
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
    if (int result = FullTransfer(fd, zeros.data(), length, offset, true, false)) return result;
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}
// The least size the image must keep: what it held when it was opened (up to the medium's
// end), or the whole medium once this run made or extended it.
uint64_t HeldBytes(const ModrvUnit& unit) {
  uint64_t medium = ModrvMediumBytes(unit);
  return unit.isDevice || unit.created || unit.extended ? medium : std::min(unit.formerBytes, medium);
}

// An image shorter than its medium is extended (sparse, nothing written) just before the
// first write reaches it, so that a run that writes nothing leaves the file as it was.
int ExtendForWrite(ModrvUnit* unit) {
  if (!ModrvExtensionPending(*unit)) return 0;
  if (int result = ModrvCheckMediumSize(unit)) return result;
  struct stat info {};
  if (fstat(unit->fd, &info) != 0) return errno;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size >= ModrvMediumBytes(*unit)) {
    unit->formerBytes = size;  // grown meanwhile by another program: nothing left to extend
    return 0;
  }
  if (ftruncate(unit->fd, static_cast<off_t>(ModrvMediumBytes(*unit))) != 0) return errno;
  unit->extended = true;
  return 0;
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
  unit->lengthUnsure = false;
  unit->scsi = false;
  // O_PATH follows a symbolic link (a user may name one on purpose) and opens nothing yet:
  // no device's open runs, no FIFO blocks, until the file itself has been judged.
  int probe = open(unit->path.c_str(), O_PATH | O_CLOEXEC);
  if (probe < 0) {
    if (errno != ENOENT) return Refuse(error, *unit, "cannot open: " + Errno(errno));
    return NoteMissing(unit, error);
  }
  struct stat named {};
  bool served = fstat(probe, &named) == 0 ? OpenJudged(unit, probe, named, error)
                                          : Refuse(error, *unit, "cannot open: " + Errno(errno));
  close(probe);
  return served;
}

bool ModrvPrepareMedium(ModrvUnit* unit, std::string* error) {
  if (unit->isDevice || !unit->created) return true;
  int fd = open(unit->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    unit->created = false;  // nothing of ours to remove
    return Refuse(error, *unit, "cannot create the image: " + Errno(errno));
  }
  unit->fd = fd;
  std::string locked;
  if (!ModrvLockMedium(fd, false, false, "the image", &locked)) return Refuse(error, *unit, locked);
  if (ftruncate(fd, static_cast<off_t>(ModrvMediumBytes(*unit))) != 0) {
    return Refuse(error, *unit, "cannot size the image: " + Errno(errno));
  }
  return true;
}

void ModrvCloseMedium(ModrvUnit* unit, bool undo) {
  unit->probeTable.clear();
  if (undo && unit->created && unit->fd >= 0) {
    // Only the file this start made: the path may name another one by now.
    struct stat made {};
    struct stat named {};
    if (fstat(unit->fd, &made) == 0 && lstat(unit->path.c_str(), &named) == 0 && made.st_dev == named.st_dev &&
        made.st_ino == named.st_ino) {
      unlink(unit->path.c_str());
    }
  }
  // A block device's writes may still sit in its page cache, which only a flush or the
  // device's last close (not ours while udev or others have it open) writes out.
  if (unit->fd >= 0 && unit->isDevice && !unit->readOnly && !unit->scsi) fsync(unit->fd);
  if (unit->fd >= 0 && unit->scsi) {
    ModrvScsiRelease(unit);
    ModrvScsiRereadPartitions(*unit);
  }
  if (unit->fd >= 0) close(unit->fd);  // also drops the locks
  unit->fd = -1;
}

bool ModrvExtensionPending(const ModrvUnit& unit) {
  return !unit.isDevice && !unit.created && !unit.extended && unit.formerBytes < ModrvMediumBytes(unit);
}

int ModrvCheckMediumSize(ModrvUnit* unit) {
  if (unit->scsi || unit->fd < 0) return 0;  // a drive reports a new medium itself
  uint64_t size = 0;
  if (unit->isDevice) {
    // A device shrinks too: a loop device whose file was cut, and its capacity read again.
    if (ioctl(unit->fd, BLKGETSIZE64, &size) != 0) return errno;
  } else {
    struct stat info {};
    if (fstat(unit->fd, &info) != 0) return errno;
    size = static_cast<uint64_t>(info.st_size);
  }
  if (size >= HeldBytes(*unit)) return 0;
  std::string line = "MO unit " + std::string(1, unit->firstLetter) + ": " + ModrvShownName(unit->path) +
                     " was cut to " + std::to_string(size) + " bytes by another program while it was served; " +
                     "writes to it failed from then on\n";
  if (unit->notes.find(line) == std::string::npos) unit->notes += line;
  return EIO;
}

int ModrvReadSectors(const ModrvUnit& unit, uint32_t sector, uint32_t count, uint8_t* buffer) {
  // Blocks past the end of an image not yet extended are the hole the extension will make.
  return FullTransfer(unit.fd, buffer, size_t{count} * 512, uint64_t{sector} * 512, false,
                      ModrvExtensionPending(unit));
}

int ModrvWriteSectors(ModrvUnit* unit, uint32_t sector, uint32_t count, const uint8_t* buffer) {
  if (int result = ExtendForWrite(unit)) return result;
  if (int result = ModrvCheckMediumSize(unit)) return result;
  int result = FullTransfer(unit->fd, const_cast<uint8_t*>(buffer), size_t{count} * 512, uint64_t{sector} * 512, true,
                            false);
  // A write past a cut end grows the file again; what was cut is lost all the same.
  return result != 0 ? result : ModrvCheckMediumSize(unit);
}

// What was written is on the medium, and the medium is still as long as it was served: a
// format that ends "successful" over an image another program cut short would lie.
int ModrvFlushMedium(ModrvUnit* unit) {
  if (fdatasync(unit->fd) != 0) return errno;
  return ModrvCheckMediumSize(unit);
}

int ModrvClearMedium(ModrvUnit* unit) {
  uint64_t bytes = ModrvMediumBytes(*unit);
  if (int result = ModrvCheckMediumSize(unit)) return result;
  if (unit->isDevice) {
    // BLKZEROOUT promises zeros (the kernel uses the device's write-zeroes offload, or writes
    // zeros itself); a discard alone may leave old data readable on some devices.
    uint64_t range[2] = {0, bytes};
    if (ioctl(unit->fd, BLKZEROOUT, range) == 0) return 0;
    return ZeroFill(unit->fd, bytes);
  }
  if (int result = ExtendForWrite(unit)) return result;
  if (fallocate(unit->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  return ZeroFill(unit->fd, bytes);
}
