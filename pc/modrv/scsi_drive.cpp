// A real drive behind an MO unit, asked through SCSI commands.
#include "pc/modrv/scsi_drive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "pc/modrv/device_checks.h"
#include "pc/modrv/sg_io.h"
#include "pc/modrv/sysfs_disk.h"
#include "pc/modrv/shown_name.h"

namespace {
constexpr uint32_t kShortTimeout = 30000;   // TEST UNIT READY, INQUIRY, ...: a spinning-up MO drive is slow
constexpr uint32_t kTransferTimeout = 120000;
// A drive that ignores IMMED formats before it answers; an MO medium takes minutes.
constexpr uint32_t kFormatTimeout = 2 * 3600 * 1000;
// Transfers are cut into commands of at most this much, which every adapter takes (USB
// mass storage allows 120 KiB, some old adapters 64 KiB).
constexpr uint32_t kMaxTransferBytes = 64 * 1024;
constexpr int kAttempts = 4;  // a unit attention or a busy drive is asked again this often
constexpr long kBusyPauseMillis = 100;
constexpr long kFormatPollPauseMillis = 200;
// A medium just put in spins up for some seconds; choosing the unit then waits this long for
// it rather than calling it not ready.
constexpr int kSpinUpPolls = 60;
constexpr long kSpinUpPauseMillis = 250;
// 36 bytes of INQUIRY, the standard data's fixed part: more makes some USB bridges hang,
// and a SCSI-2 drive reads the length from byte 4 alone.
constexpr uint8_t kInquiryLength = 36;

void Pause(long millis) {
  timespec pause{millis / 1000, (millis % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

std::string Letter(const ModrvUnit& unit) {
  return unit.firstLetter != 0 ? std::string(1, unit.firstLetter) + ":" : ModrvShownName(unit.path);
}

// One line for the end of the run; the same line is not told twice.
void Note(ModrvUnit* unit, const std::string& what, const ScsiResult& result) {
  std::string line = "MO unit " + Letter(*unit) + " " + what + ": ";
  if (result.error != 0) {
    line += std::strerror(result.error);
  } else if (result.transportFailed) {
    line += "the adapter failed the command";
  } else if (result.decoded.valid) {
    line += "sense " + ScsiSenseCode(result.decoded) + " (" + ScsiSenseBytes(result.sense, result.senseLength) + ")";
  } else {
    char status[32];
    std::snprintf(status, sizeof status, "status 0x%02X", result.status);
    line += status;
  }
  line += "\n";
  if (unit->notes.find(line) == std::string::npos) unit->notes += line;
}

bool IsCheck(const ScsiResult& result) {
  return result.error == 0 && !result.transportFailed && result.status == kScsiStatusCheckCondition;
}

// A command asked again through a unit attention (the drive tells each one once; a medium
// change among them is counted and left pending) or a busy drive. A transfer is not asked
// again after a medium change: it was meant for the medium that left.
ScsiResult Run(ModrvUnit* unit, const ScsiCdb& cdb, ScsiDirection direction, void* data, uint32_t length,
               uint32_t timeout, bool transfer = false) {
  ScsiResult result{};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    result = ScsiRun(unit->fd, cdb, direction, data, length, timeout);
    if (result.error == 0 && !result.transportFailed && result.status == kScsiStatusBusy) {
      Pause(kBusyPauseMillis);
      continue;
    }
    if (!IsCheck(result) || result.decoded.key != kSenseUnitAttention) break;
    if (ScsiMediumChanged(result.decoded)) {
      ++unit->driveChanges;
      unit->changePending = true;
      if (transfer) break;
    }
  }
  return result;
}

// The DOS error a failed command is reported with; the unit learns what the sense says of
// its medium on the way.
uint16_t DosErrorOf(ModrvUnit* unit, const ScsiResult& result, bool write) {
  uint16_t transferFault = write ? kDosWriteFault : kDosReadFault;
  if (!IsCheck(result)) return transferFault;
  const ScsiSense& sense = result.decoded;
  switch (sense.key) {
    case kSenseNotReady:
      if (ScsiNoMedium(sense)) unit->mediumPresent = false;
      return kDosDriveNotReady;
    case kSenseDataProtect:
      unit->driveWriteProtected = true;
      return kDosWriteProtect;
    case kSenseMediumError:
    case kSenseHardwareError:
      return transferFault;
    case kSenseUnitAttention:
      return ScsiMediumChanged(sense) ? uint16_t{kDosInvalidDiskChange} : uint16_t{kDosGeneralFailure};
    case kSenseIllegalRequest:
      // ASC 21: the address is out of range.
      return sense.asc == 0x21 ? uint16_t{kDosSectorNotFound} : uint16_t{kDosUnknownCommand};
    default:
      return kDosGeneralFailure;
  }
}

// host:channel:target:lun of the device behind `fd`, from the name of its sysfs device.
bool SysfsAddress(int fd, std::string* text, int numbers[4]) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  std::string link = std::string(S_ISCHR(info.st_mode) ? "/sys/dev/char/" : "/sys/dev/block/") +
                     std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) + "/device";
  char target[PATH_MAX];
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const char* name = std::strrchr(target, '/');
  name = name != nullptr ? name + 1 : target;
  if (std::sscanf(name, "%d:%d:%d:%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) != 4) return false;
  *text = name;
  return true;
}

// An sg node does not keep its disk from being mounted: the disk's own node is opened
// exclusively once, which fails while it is mounted or held. The holders found are named.
bool SgDiskInUse(const ModrvUnit& unit, std::string* holders) {
  if (!unit.sysfs.character || unit.sysfs.wholeDisk.empty()) return false;
  int disk = open(("/dev/" + unit.sysfs.wholeDisk).c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
  if (disk >= 0) close(disk);
  if (disk >= 0 || errno != EBUSY) return false;
  *holders = ModrvInUseText(unit.sysfs);
  return true;
}

bool ReadCapacity(ModrvUnit* unit, ScsiCapacity* capacity) {
  uint8_t data10[8] = {};
  ScsiResult result = Run(unit, ScsiReadCapacity10Cdb(), kScsiFromDrive, data10, sizeof data10, kShortTimeout);
  if (ScsiGood(result) && ScsiDecodeCapacity10(data10, capacity)) return true;
  if (ScsiGood(result)) {
    // The last block's address does not fit 32 bits: the 16-byte form tells it.
    uint8_t data16[32] = {};
    result = Run(unit, ScsiReadCapacity16Cdb(sizeof data16), kScsiFromDrive, data16, sizeof data16, kShortTimeout);
    if (ScsiGood(result)) {
      ScsiDecodeCapacity16(data16, capacity);
      return true;
    }
  }
  if (IsCheck(result) && ScsiFormatCorrupted(result.decoded)) {
    unit->needsFormat = true;
  } else if (!IsCheck(result) || !ScsiNoMedium(result.decoded)) {
    Note(unit, "READ CAPACITY failed", result);
  }
  return false;
}

// MODE SENSE(6) first, which every drive of this kind takes; (10) for one that refuses it.
// Only the header is asked for: long answers of all pages upset some USB bridges.
bool ReadWriteProtect(ModrvUnit* unit) {
  uint8_t data[8] = {};
  ScsiResult result = Run(unit, ScsiModeSense6Cdb(4), kScsiFromDrive, data, 4, kShortTimeout);
  if (ScsiGood(result)) return ScsiWriteProtected6(data);
  result = Run(unit, ScsiModeSense10Cdb(8), kScsiFromDrive, data, 8, kShortTimeout);
  if (ScsiGood(result)) return ScsiWriteProtected10(data);
  return false;  // a drive that tells nothing is taken as writable; its writes will say
}

// The medium as the drive tells it; blocks= limits it. A medium the requests cannot address
// whole (2^32 sectors of 512 bytes) or whose count the medium info cannot carry (0xFFFFFFFF
// reads as "unknown") is not cut down to what fits: it is marked oversized, with its true
// count kept for the refusal that names it.
void TakeCapacity(ModrvUnit* unit, const ScsiCapacity& capacity) {
  unit->blockLength = capacity.blockLength;
  uint64_t blocks = capacity.blocks;
  if (unit->givenBlockCount != 0) blocks = std::min<uint64_t>(blocks, unit->givenBlockCount);
  unit->trueBlockCount = blocks;
  unit->oversized = !ModrvBlocksAddressable(blocks, capacity.blockLength);
  unit->blockCount = unit->oversized ? 0 : static_cast<uint32_t>(blocks);
}

// The failed command and its sense, for the caller that asks why its request failed.
void KeepSense(ModrvUnit* unit, const ScsiCdb& cdb, const ScsiResult& result) {
  unit->lastOpcode = cdb.bytes[0];
  unit->lastSenseLength = IsCheck(result) ? std::min<uint8_t>(result.senseLength, sizeof unit->lastSense) : 0;
  std::memcpy(unit->lastSense, result.sense, unit->lastSenseLength);
}

// Whole blocks of the medium, in commands the adapter takes.
DosDriverStatus Blocks(ModrvUnit* unit, bool write, uint64_t lba, uint64_t blocks, uint8_t* buffer) {
  uint32_t length = unit->blockLength;
  uint32_t perCommand = std::max<uint32_t>(1, kMaxTransferBytes / length);
  while (blocks > 0) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(blocks, perCommand));
    ScsiCdb cdb = write ? ScsiWriteCdb(lba, n) : ScsiReadCdb(lba, n);
    ScsiResult result = Run(unit, cdb, write ? kScsiToDrive : kScsiFromDrive, buffer, n * length, kTransferTimeout, true);
    if (!ScsiGood(result) || result.residual != 0) {
      if (!IsCheck(result)) Note(unit, write ? "WRITE failed" : "READ failed", result);
      KeepSense(unit, cdb, result);
      return DriverFailed(DosErrorOf(unit, result, write));
    }
    lba += n;
    blocks -= n;
    buffer += size_t{n} * length;
  }
  return DriverDone();
}

// REQUEST SENSE, for a drive that answered CHECK CONDITION without its sense, or for the
// progress of a format that TEST UNIT READY did not tell.
bool RequestSense(ModrvUnit* unit, ScsiResult* into) {
  uint8_t data[kScsiSenseRoom] = {};
  ScsiResult result = ScsiRun(unit->fd, ScsiRequestSenseCdb(sizeof data), kScsiFromDrive, data, sizeof data, kShortTimeout);
  if (!ScsiGood(result)) return false;
  size_t length = sizeof data - static_cast<size_t>(std::clamp(result.residual, 0, int{sizeof data}));
  std::memcpy(into->sense, data, length);
  into->senseLength = static_cast<uint8_t>(length);
  into->decoded = ScsiDecodeSense(data, length);
  return true;
}
}  // namespace

bool ModrvScsiIdentify(ModrvUnit* unit) {
  struct stat info {};
  unit->sysfs = fstat(unit->fd, &info) == 0 ? SysfsDescribe(info) : SysfsDisk{};
  // The kernel passes a partition's or a stacked volume's SCSI commands on to the whole drive
  // (as root): one is served as a block device over its own extent instead, and never sent
  // a command, FORMAT UNIT least of all.
  if (!SysfsTakesDriveCommands(unit->sysfs)) return false;
  if (!ScsiTakesSgIo(unit->fd)) return false;
  uint8_t data[kInquiryLength] = {};
  ScsiResult result = Run(unit, ScsiInquiryCdb(sizeof data), kScsiFromDrive, data, sizeof data, kShortTimeout);
  ScsiIdentity identity{};
  size_t length = sizeof data - static_cast<size_t>(std::clamp(result.residual, 0, int{sizeof data}));
  if (!ScsiGood(result) || !ScsiDecodeInquiry(data, length, &identity)) return false;
  unit->scsi = true;
  unit->scsiType = identity.deviceType;
  unit->scsiRemovable = identity.removable;
  unit->scsiVersion = identity.version;
  unit->scsiText = identity.text;
  return true;
}

bool ModrvScsiStart(ModrvUnit* unit, std::string* error) {
  if (!ScsiServedType(unit->scsiType)) {
    *error = ModrvShownName(unit->path) + " is a " + ScsiTypeName(unit->scsiType) + " (SCSI device type " +
             std::to_string(unit->scsiType) + "), not a direct-access or optical memory device";
    return false;
  }
  if (!unit->scsiRemovable && unit->scsiType != kScsiTypeOptical && !unit->fixedAllowed) {
    *error = ModrvShownName(unit->path) + " is a fixed disk; give fixed=1 to serve it anyway";
    return false;
  }
  std::string holders;
  if (SgDiskInUse(*unit, &holders)) {
    *error = ModrvShownName(unit->path) + ": the drive's disk /dev/" + unit->sysfs.wholeDisk + " is in use (" + holders + ")";
    return false;
  }
  int numbers[4] = {};
  if (SysfsAddress(unit->fd, &unit->scsiAddress, numbers)) {
    // Unit information carries 8-bit numbers: a host beyond 255 shows as 255, a target
    // beyond it (none of the adapters MO drives sit on) gets an ID of its own as an image
    // does.
    if (unit->hostAdapter < 0) unit->hostAdapter = std::min(numbers[0], 255);
    if (unit->scsiId < 0 && numbers[2] <= 255) unit->scsiId = numbers[2];
  }
  uint32_t givenLength = unit->blockLength;
  unit->givenBlockCount = unit->blockCount;
  unit->changePending = false;
  ModrvScsiRefresh(unit);
  unit->driveChanges = 0;  // a change before the start is no change of this run
  if (unit->oversized) {
    *error = ModrvShownName(unit->path) + ": " + ModrvTooLargeText(unit->trueBlockCount, unit->blockLength);
    return false;
  }
  if (unit->mediumPresent && !unit->needsFormat) {
    if (givenLength != 0 && givenLength != unit->blockLength) {
      *error = ModrvShownName(unit->path) + ": the medium's block length is " + std::to_string(unit->blockLength) + ", not " +
               std::to_string(givenLength);
      return false;
    }
    if (unit->givenBlockCount > unit->blockCount) {
      *error = ModrvShownName(unit->path) + ": blocks=" + std::to_string(unit->givenBlockCount) + " is beyond the medium's size (" +
               std::to_string(unit->blockCount) + " blocks of " + std::to_string(unit->blockLength) + " bytes)";
      return false;
    }
  }
  if (unit->scsiRemovable) ModrvScsiSetRemoval(unit, false);
  ModrvNoteOpeners(unit);
  return true;
}

void ModrvScsiRefresh(ModrvUnit* unit) {
  unit->mediumPresent = false;
  unit->needsFormat = false;
  unit->driveWriteProtected = false;
  ScsiResult result = Run(unit, ScsiTestUnitReadyCdb(), kScsiNoData, nullptr, 0, kShortTimeout);
  if (IsCheck(result) && result.senseLength == 0) RequestSense(unit, &result);
  for (int poll = 0; poll < kSpinUpPolls && IsCheck(result) && ScsiBecomingReady(result.decoded); ++poll) {
    Pause(kSpinUpPauseMillis);
    result = Run(unit, ScsiTestUnitReadyCdb(), kScsiNoData, nullptr, 0, kShortTimeout);
  }
  // Whatever changed before now is what this answer describes.
  unit->changePending = false;
  if (IsCheck(result)) {
    if (ScsiFormatCorrupted(result.decoded)) {
      unit->mediumPresent = true;
      unit->needsFormat = true;
      ScsiCapacity capacity{};
      if (ReadCapacity(unit, &capacity)) TakeCapacity(unit, capacity);
      return;
    }
    // No medium, or one that is not ready yet (spinning up, formatting): not ready.
    if (result.decoded.key != kSenseNotReady) Note(unit, "TEST UNIT READY failed", result);
    return;
  }
  if (!ScsiGood(result)) {
    Note(unit, "TEST UNIT READY failed", result);
    return;
  }
  ScsiCapacity capacity{};
  if (!ReadCapacity(unit, &capacity)) {
    unit->mediumPresent = unit->needsFormat;
    return;
  }
  TakeCapacity(unit, capacity);
  if (unit->oversized) {
    // Put in during the run: nothing can lay it out or address all of it, so it is served
    // as no medium, and the end of the run says why.
    std::string line = "MO unit " + Letter(*unit) + " " + ModrvTooLargeText(unit->trueBlockCount, unit->blockLength) +
                       "; it is served as no medium\n";
    if (unit->notes.find(line) == std::string::npos) unit->notes += line;
    return;
  }
  unit->mediumPresent = true;
  unit->driveWriteProtected = ReadWriteProtect(unit);
}

DosDriverStatus ModrvScsiTransfer(ModrvUnit* unit, bool write, uint32_t sector, uint16_t count, uint8_t* buffer) {
  if (unit->changePending) return DriverFailed(kDosInvalidDiskChange);
  if (!unit->mediumPresent) return DriverFailed(kDosDriveNotReady);
  uint64_t length = unit->blockLength;
  if (length == 0 || length % 512 != 0) return DriverFailed(kDosSectorNotFound);
  uint64_t first = uint64_t{sector} * 512;
  uint64_t bytes = uint64_t{count} * 512;
  uint64_t lba = first / length;
  uint64_t blocks = (first + bytes + length - 1) / length - lba;
  if (first % length == 0 && bytes % length == 0) return Blocks(unit, write, lba, blocks, buffer);
  // Sectors that do not fill whole blocks: the blocks around them are read, and written
  // back with the sectors in them.
  std::vector<uint8_t> whole(blocks * length);
  DosDriverStatus status = Blocks(unit, false, lba, blocks, whole.data());
  if (status.outcome != kDriverDone) return status;
  uint8_t* within = whole.data() + (first - lba * length);
  if (!write) {
    std::memcpy(buffer, within, bytes);
    return status;
  }
  std::memcpy(within, buffer, bytes);
  return Blocks(unit, true, lba, blocks, whole.data());
}

DosDriverStatus ModrvScsiFlush(ModrvUnit* unit) {
  if (unit->changePending) return DriverFailed(kDosInvalidDiskChange);
  if (!unit->mediumPresent) return DriverFailed(kDosDriveNotReady);
  ScsiResult result = Run(unit, ScsiSynchronizeCacheCdb(), kScsiNoData, nullptr, 0, kTransferTimeout);
  if (ScsiGood(result)) return DriverDone();
  if (IsCheck(result) && result.decoded.key == kSenseIllegalRequest) return DriverDone();
  Note(unit, "SYNCHRONIZE CACHE failed", result);
  return DriverFailed(DosErrorOf(unit, result, true));
}

DosDriverStatus ModrvScsiSetRemoval(ModrvUnit* unit, bool prevent) {
  ScsiResult result = Run(unit, ScsiPreventAllowCdb(prevent), kScsiNoData, nullptr, 0, kShortTimeout);
  if (!ScsiGood(result)) {
    // A drive without a door lock refuses the command (ILLEGAL REQUEST): nothing to tell.
    if (!IsCheck(result) || result.decoded.key != kSenseIllegalRequest) {
      Note(unit, prevent ? "PREVENT MEDIUM REMOVAL failed" : "ALLOW MEDIUM REMOVAL failed", result);
    }
    return DriverFailed(DosErrorOf(unit, result, false));
  }
  unit->removalPrevented = prevent;
  return DriverDone();
}

DosDriverStatus ModrvScsiVerify(ModrvUnit* unit, uint32_t sector, uint16_t count) {
  if (unit->changePending) return DriverFailed(kDosInvalidDiskChange);
  if (!unit->mediumPresent) return DriverFailed(kDosDriveNotReady);
  uint64_t length = unit->blockLength;
  if (length == 0 || length % 512 != 0) return DriverFailed(kDosSectorNotFound);
  uint64_t first = uint64_t{sector} * 512 / length;
  uint64_t end = (uint64_t{sector} + count) * 512;
  uint64_t blocks = (end + length - 1) / length - first;
  // No data moves, so no adapter limit cuts the run: one command of up to 65535 blocks.
  ScsiCdb cdb = ScsiVerifyCdb(first, static_cast<uint32_t>(blocks));
  ScsiResult result = Run(unit, cdb, kScsiNoData, nullptr, 0, kTransferTimeout, true);
  if (ScsiGood(result)) return DriverDone();
  KeepSense(unit, cdb, result);
  if (IsCheck(result) && result.decoded.key == kSenseIllegalRequest && result.decoded.asc != 0x21) {
    // Invalid opcode or field: the drive does not verify, and is not asked again.
    unit->verifyRefused = true;
    return DriverFailed(kDosUnknownCommand);
  }
  if (!IsCheck(result)) Note(unit, "VERIFY failed", result);
  return DriverFailed(DosErrorOf(unit, result, false));
}

ModrvDefectCounts ModrvScsiDefectCounts(ModrvUnit* unit) {
  ModrvDefectCounts counts{};
  for (bool grown : {false, true}) {
    uint8_t header[kScsiDefectHeaderLength] = {};
    ScsiResult result = Run(unit, ScsiReadDefectDataCdb(grown, sizeof header), kScsiFromDrive, header, sizeof header,
                            kShortTimeout);
    // A drive that answers in another format than the one asked for may say so with
    // RECOVERED ERROR, the header sent all the same.
    bool sent = ScsiGood(result) || (IsCheck(result) && result.decoded.key == kSenseRecoveredError &&
                                     result.residual < static_cast<int>(sizeof header));
    uint32_t count = 0;
    if (!sent || !ScsiDecodeDefectCount(header, grown, &count)) continue;
    (grown ? counts.grownGiven : counts.primaryGiven) = true;
    (grown ? counts.grown : counts.primary) = count;
  }
  return counts;
}

DosDriverStatus ModrvScsiStartFormat(ModrvUnit* unit) {
  if (unit->changePending) return DriverFailed(kDosInvalidDiskChange);
  if (!unit->mediumPresent) return DriverFailed(kDosDriveNotReady);
  uint8_t header[kScsiFormatHeaderLength];
  ScsiFormatUnitHeader(header);
  ScsiResult result = Run(unit, ScsiFormatUnitCdb(), kScsiToDrive, header, sizeof header, kFormatTimeout);
  if (!ScsiGood(result)) {
    Note(unit, "FORMAT UNIT refused", result);
    return DriverFailed(DosErrorOf(unit, result, true));
  }
  unit->formatting = true;
  unit->formatState = 0;
  unit->formatPercent = -1;
  return DriverDone();
}

uint8_t ModrvScsiPollFormat(ModrvUnit* unit) {
  if (!unit->formatting) return unit->formatState;
  Pause(kFormatPollPauseMillis);
  ScsiResult result = ScsiRun(unit->fd, ScsiTestUnitReadyCdb(), kScsiNoData, nullptr, 0, kShortTimeout);
  if (IsCheck(result) && (result.senseLength == 0 || (ScsiFormatInProgress(result.decoded) && !result.decoded.sksv))) {
    ScsiResult asked = result;
    if (RequestSense(unit, &asked) && (result.senseLength == 0 || ScsiFormatInProgress(asked.decoded))) result = asked;
  }
  ScsiFormatAnswer answer = result.error == 0 && !result.transportFailed
                                ? ScsiDecodeFormatPoll(result.status, result.decoded)
                                : ScsiFormatAnswer{kScsiFormatFailed, -1};
  if (answer.state == kScsiFormatRunning) {
    if (answer.percent >= 0) unit->formatPercent = answer.percent;
    return 0;
  }
  unit->formatting = false;
  if (answer.state == kScsiFormatDone) {
    unit->formatState = 1;
    unit->formatPercent = 100;
    // A medium given as needing the format is ready for use after it, as an image's is.
    if (unit->mediumType == 0x81) unit->mediumType = 1;
    if (unit->mediumType == 0x84) unit->mediumType = 4;
    ModrvScsiRefresh(unit);  // a new format may change the medium's size
  } else {
    unit->formatState = 2;
    Note(unit, "FORMAT UNIT failed", result);
  }
  return unit->formatState;
}

void ModrvScsiRelease(ModrvUnit* unit) {
  if (unit->fd >= 0 && unit->removalPrevented) ModrvScsiSetRemoval(unit, false);
}

void ModrvScsiRereadPartitions(const ModrvUnit& unit) {
  if (unit.fd < 0) return;
  // An sg node has no cache or table of its own: its disk's block device has them.
  int disk = unit.fd;
  if (unit.sysfs.character) {
    if (unit.sysfs.wholeDisk.empty()) return;
    disk = open(("/dev/" + unit.sysfs.wholeDisk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (disk < 0) return;
  }
  ioctl(disk, BLKFLSBUF, 0);
  ioctl(disk, BLKRRPART, 0);
  if (disk != unit.fd) close(disk);
}

void ModrvScsiReleaseOnSignal(const ModrvUnit& unit) {
  if (unit.fd < 0) return;
  // A format cut short by the signal: what the drive's cache holds still goes onto the medium.
  ScsiRunBare(unit.fd, ScsiSynchronizeCacheCdb());
  if (unit.removalPrevented) ScsiRunBare(unit.fd, ScsiPreventAllowCdb(false));
}

std::string ModrvScsiDescription(const ModrvUnit& unit) {
  std::string text = unit.scsiText.empty() ? "a SCSI drive" : unit.scsiText;
  if (!unit.scsiAddress.empty()) text += " at SCSI " + unit.scsiAddress;
  return text;
}
