// The MO device driver's request set: every receive and send request, their replies, and
// the fault settings of the unit, all checked here where each request passes.
#include "pc/modrv/requests.h"

#include <cstring>

#include "pc/bytes/le_bytes.h"
#include "pc/bytes/signature_table.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/far_pointer.h"
#include "pc/modrv/format_unit.h"
#include "pc/modrv/image_verify.h"
#include "pc/modrv/medium.h"
#include "pc/modrv/modrv_unit.h"
#include "pc/modrv/scsi_drive.h"
#include "pc/modrv/signature_probe.h"
#include "pc/modrv/write_cache.h"

namespace {
constexpr size_t kLogLimit = 4096;
constexpr uint16_t kReplyData = 6;  // replies carry their data from offset 6 on
constexpr uint16_t kBlockPacketLength = 12;
const char kDriverName[] = "KORVANE MO DRIVER";
const char kDefaultUnitName[] = "KORVANE MO DISK UNIT";

// Reply lengths the driver asks for, request code by request code: the reply data plus the
// six bytes before it.
uint16_t NaturalReplyLength(uint8_t code) {
  switch (code) {
    case kReceiveReplyLength: return 3;
    case kReceiveDriverIdent: return kReplyData + 32;
    case kReceiveProbe: return kReplyData + 22;
    case kReceiveUnitInfo: return kReplyData + 20;
    case kReceiveMediumInfo: return kReplyData + 10;
    case kReceiveFormatState: return kReplyData + 1;
    case kReceiveReadBlocks: return kBlockPacketLength;
    case kReceiveUnitIdent: return kReplyData + 55;
    case kReceiveSignatures: return kReplyData + kSignatureTableBytes;
    case kReceiveVerifyBlocks: return kBlockPacketLength;
    case kReceiveDefectCounts: return kReplyData + 10;
    case kReceiveLastError: return kReplyData + 4 + sizeof ModrvUnit::lastSense;
    default: return 0;
  }
}

// The DOS block-device header (18 bytes) that DOS hands to int 24h for this driver's errors:
// no next driver, attributes 0x4842 (IOCTL, removable media, generic IOCTL, 32-bit sectors).
const uint8_t kDeviceHeader[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x42, 0x48, 0, 0, 0, 0, 26, 'M', 'O', 'D', 'R', 'V', 0, 0};

ModrvLogEntry& Log(ModrvUnit* unit, bool send, uint8_t code, uint16_t length) {
  if (unit->log.size() >= kLogLimit) unit->log.pop_front();
  unit->log.push_back(ModrvLogEntry{send, code, length, 0, 0, 0});
  return unit->log.back();
}

DosDriverStatus Record(ModrvUnit* unit, ModrvLogEntry& entry, DosDriverStatus status) {
  if (status.outcome == kDriverFailed) entry.result = status.code;
  if (status.outcome == kDriverCritical) entry.result = static_cast<uint16_t>(0x100 + status.code);
  if (status.outcome != kDriverDone) unit->lastError = entry.result;
  return status;
}

// A block request's failure is told with the sense of its own command only.
void ForgetSense(ModrvUnit* unit) {
  unit->lastOpcode = 0;
  unit->lastSenseLength = 0;
}

// The faults that fail a request whatever it is: the Nth request, and a DOS error set for
// this request code.
bool RequestFault(ModrvUnit* unit, bool send, uint8_t code, DosDriverStatus* status) {
  const ModrvFaults& faults = unit->faults;
  uint32_t n = ++unit->requestCount;
  if (faults.failRequest != 0 && (n == faults.failRequest || (faults.failOnward && n > faults.failRequest))) {
    *status = DriverFailed(faults.failError);
    return true;
  }
  for (const ModrvRequestError& fault : faults.requestErrors) {
    if (fault.send == send && fault.code == code) {
      *status = DriverFailed(fault.dosError);
      return true;
    }
  }
  return false;
}

bool Touches(const std::vector<ModrvBlockRange>& ranges, uint32_t firstBlock, uint32_t lastBlock) {
  for (const ModrvBlockRange& range : ranges) {
    if (range.first <= lastBlock && range.last >= firstBlock) return true;
  }
  return false;
}

// Block reads and writes: first sector (32-bit), sector count (16-bit) and the far address
// of the caller's buffer, in 512-byte sectors whatever the unit's block length. A verify
// has the same packet without the buffer: a drive verifies the run itself, an image's is
// read by the driver into its own buffer; the read faults hold for it too.
DosDriverStatus BlockTransfer(ModrvUnit* unit, bool write, const uint8_t* packet, uint16_t length,
                              ModrvLogEntry& entry, bool verify = false) {
  if (length < kBlockPacketLength) return DriverFailed(kDosInvalidData);
  uint32_t sector = ReadLe32(packet + 2);
  uint16_t count = ReadLe16(packet + 6);
  uint32_t far = ReadLe32(packet + 8);
  entry.sector = sector;
  entry.count = count;
  ModrvFaults& faults = unit->faults;
  if (faults.critical) {
    if (faults.criticalTimes != 0 && --faults.criticalTimes == 0) faults.critical = false;
    return DriverCritical(faults.criticalCode);
  }
  if (write) unit->probeTable.clear();  // what the probe found may be written over now
  if (faults.notReady || unit->formatting) return DriverFailed(kDosDriveNotReady);
  if (unit->scsi && unit->changePending) return DriverFailed(kDosInvalidDiskChange);
  if (unit->scsi && !unit->mediumPresent) return DriverFailed(kDosDriveNotReady);
  if (write && ModrvWriteProtected(*unit)) return DriverFailed(kDosWriteProtect);
  uint32_t perBlock = unit->blockLength / 512;
  if (perBlock == 0) return DriverFailed(kDosSectorNotFound);  // a drive's medium of blocks under 512 bytes
  uint64_t sectors = uint64_t{unit->blockCount} * perBlock;
  if (uint64_t{sector} + count > sectors) return DriverFailed(kDosSectorNotFound);
  if (verify && unit->scsi && unit->verifyRefused) return DriverFailed(kDosUnknownCommand);
  if (count == 0) return DriverDone();
  auto* buffer = verify ? nullptr : static_cast<uint8_t*>(DosFarResolve(far, size_t{count} * 512));
  if (buffer == nullptr && !verify) return DriverFailed(kDosInvalidData);
  uint32_t firstBlock = sector / perBlock;
  uint32_t lastBlock = (sector + count - 1) / perBlock;
  if (Touches(write ? faults.writeErrors : faults.readErrors, firstBlock, lastBlock)) {
    return DriverFailed(write ? kDosWriteFault : kDosReadFault);
  }
  if (verify && unit->scsi) return ModrvScsiVerify(unit, sector, count);
  if (verify) return ModrvVerifySectors(*unit, sector, count) == 0 ? DriverDone() : DriverFailed(kDosReadFault);
  if (unit->scsi) return ModrvScsiTransfer(unit, write, sector, count, buffer);
  int result = 0;
  if (ModrvCacheModelled(*unit)) {
    result = write ? ModrvCacheWrite(unit, sector, count, buffer) : ModrvCacheRead(*unit, sector, count, buffer);
  } else {
    result = write ? ModrvWriteSectors(unit, sector, count, buffer) : ModrvReadSectors(*unit, sector, count, buffer);
  }
  if (result != 0) return DriverFailed(write ? kDosWriteFault : kDosReadFault);
  return DriverDone();
}

// Writes a reply of `size` bytes: offset 0 keeps the request code, 1 to 5 are cleared, the
// data follows. A reply that does not fit the transfer length fails rather than write past
// the caller's buffer.
uint8_t* BeginReply(uint8_t* buffer, uint16_t length, uint16_t size) {
  if (length < size) return nullptr;
  std::memset(buffer + 1, 0, size - 1);
  return buffer + kReplyData;
}

void CopyText(uint8_t* to, const char* text, size_t room) {
  size_t n = std::min(std::strlen(text), room);
  std::memcpy(to, text, n);
}

void FillDriverIdent(const ModrvUnit& unit, uint8_t* buffer) {
  if (unit.ident[0] != '\0') {
    std::memcpy(buffer, unit.ident, 5);
  } else {
    buffer[0] = 'M';
    buffer[1] = 'O';
    buffer[2] = 'D';
    buffer[3] = static_cast<uint8_t>('0' + unit.kind / 10);
    buffer[4] = static_cast<uint8_t>('0' + unit.kind % 10);
  }
  buffer[5] = 0;
  uint8_t* block = buffer + kReplyData;
  CopyText(block, kDriverName, 22);
  block[22] = unit.versionMajor;
  block[23] = unit.versionMinor;
}

// Byte 0: 1 when the unit is a drive that was asked (an image keeps no defect lists); byte 1
// bit 0 the primary count given, bit 1 the grown count given; the counts from bytes 2 and 6.
void FillDefectCounts(ModrvUnit* unit, uint8_t* data) {
  std::memset(data, 0, 10);
  if (!unit->scsi) return;
  ModrvDefectCounts counts = ModrvScsiDefectCounts(unit);
  data[0] = 1;
  data[1] = static_cast<uint8_t>((counts.primaryGiven ? 1 : 0) | (counts.grownGiven ? 2 : 0));
  WriteLe32(data + 2, counts.primary);
  WriteLe32(data + 6, counts.grown);
}

// The DOS error of the last failed request (0 when none failed), then the opcode of the
// drive's command that failed, the length of its sense data and the sense bytes.
void FillLastError(const ModrvUnit& unit, uint8_t* data) {
  WriteLe16(data, unit.lastError);
  data[2] = unit.lastOpcode;
  data[3] = unit.lastSenseLength;
  std::memcpy(data + 4, unit.lastSense, sizeof unit.lastSense);
}

void FillUnitInfo(const ModrvUnit& unit, uint8_t* data) {
  data[0] = unit.kind;
  data[1] = static_cast<uint8_t>(unit.kind == kModrvScsi ? unit.hostAdapter : 0);
  data[2] = static_cast<uint8_t>(unit.kind == kModrvScsi ? unit.scsiId : unit.kind == kModrvIde ? unit.idePosition : 0);
  data[3] = 0;  // logical unit number
  data[4] = unit.unitFlag;
  data[5] = DriveNumber(unit.firstLetter);
  data[6] = static_cast<uint8_t>(unit.lastLetter - unit.firstLetter + 1);
  data[19] = static_cast<uint8_t>(unit.kind == kModrvSlot ? unit.slot : 0);
}

// A drive is asked again every time: the medium may have changed since.
void FillMediumInfo(ModrvUnit* unit, uint8_t* data) {
  if (unit->scsi && !unit->formatting) ModrvScsiRefresh(unit);
  uint16_t type = unit->mediumType;
  // A drive whose medium's format is corrupted wants the low-level format (0x81, 0x84).
  if (unit->scsi && unit->needsFormat) type = unit->mediumType == 4 ? 0x84 : 0x81;
  if (ModrvWriteProtected(*unit)) type |= 0x8000;
  // A unit that is not ready has no medium to describe.
  if (unit->faults.notReady || (unit->scsi && (!unit->mediumPresent || unit->formatting))) {
    WriteLe16(data, 0xFF);
    return;
  }
  WriteLe16(data, type);
  WriteLe32(data + 2, unit->blockCount);
  WriteLe32(data + 6, unit->blockLength);
}

// The block begins as INQUIRY data does: device type, RMB, version, then the name.
void FillUnitIdent(const ModrvUnit& unit, uint8_t* data) {
  data[0] = unit.scsi ? unit.scsiType : 0x07;  // optical memory device
  data[1] = unit.scsi && !unit.scsiRemovable ? 0x00 : 0x80;  // removable medium
  data[2] = unit.scsi ? unit.scsiVersion : 0x02;
  const char* name = !unit.name.empty() ? unit.name.c_str() : unit.scsi ? unit.scsiText.c_str() : kDefaultUnitName;
  CopyText(data + 3, name, 51);
}

uint16_t ReplyLengthFor(const ModrvUnit& unit, uint8_t code) {
  for (const ModrvReplyLength& fault : unit.faults.replyLengths) {
    if (fault.code == code) return fault.length;
  }
  return NaturalReplyLength(code);
}

DosDriverStatus Reply(ModrvUnit* unit, uint8_t* buffer, uint16_t length, uint16_t* transferred) {
  uint8_t code = buffer[0];
  uint16_t size = NaturalReplyLength(code);
  if (size == 0) return DriverFailed(kDosInvalidFunction);
  if (code == kReceiveReplyLength) {
    if (length < size) return DriverFailed(kDosInvalidData);
    uint8_t asked = buffer[1];
    if (NaturalReplyLength(asked) == 0) return DriverFailed(kDosInvalidFunction);
    WriteLe16(buffer + 1, ReplyLengthFor(*unit, asked));
    *transferred = size;
    return DriverDone();
  }
  uint8_t* data = BeginReply(buffer, length, size);
  if (data == nullptr) return DriverFailed(kDosInvalidData);
  switch (code) {
    case kReceiveDriverIdent: FillDriverIdent(*unit, buffer); break;
    case kReceiveProbe:
      data[0] = 1;
      data[1] = static_cast<uint8_t>(unit->lastLetter - unit->firstLetter + 1);
      data[2] = unit->versionMajor;
      data[3] = unit->versionMinor;
      break;
    case kReceiveUnitInfo: FillUnitInfo(*unit, data); break;
    case kReceiveMediumInfo: FillMediumInfo(unit, data); break;
    case kReceiveFormatState: data[0] = ModrvPollFormat(unit); break;
    case kReceiveUnitIdent: FillUnitIdent(*unit, data); break;
    case kReceiveSignatures:
      // A unit that is not ready, or is formatting, has no medium to probe.
      if (unit->faults.notReady || unit->formatting) return DriverFailed(kDosDriveNotReady);
      if (!unit->scsi && unit->probeTable.size() == kSignatureTableBytes) {
        std::memcpy(data, unit->probeTable.data(), kSignatureTableBytes);
        break;
      }
      ModrvProbeSignatures(*unit, data);
      if (!unit->scsi) unit->probeTable.assign(data, data + kSignatureTableBytes);
      break;
    case kReceiveDefectCounts: FillDefectCounts(unit, data); break;
    case kReceiveLastError: FillLastError(*unit, data); break;
  }
  *transferred = size;
  return DriverDone();
}

DosDriverStatus Receive(void* context, uint8_t, uint8_t* buffer, uint16_t length, uint16_t* transferred) {
  auto* unit = static_cast<ModrvUnit*>(context);
  if (length == 0) return DriverFailed(kDosInvalidData);  // no request code
  uint8_t code = buffer[0];
  ModrvLogEntry& entry = Log(unit, false, code, length);
  ModrvUpdateFormat(unit);
  if (code == kReceiveReadBlocks || code == kReceiveVerifyBlocks) ForgetSense(unit);
  DosDriverStatus status{};
  if (RequestFault(unit, false, code, &status)) return Record(unit, entry, status);
  if (code == kReceiveReadBlocks || code == kReceiveVerifyBlocks) {
    // The data goes to the caller's buffer; the packet itself is left as it came.
    status = BlockTransfer(unit, false, buffer, length, entry, code == kReceiveVerifyBlocks);
    if (status.outcome == kDriverDone) *transferred = kBlockPacketLength;
    return Record(unit, entry, status);
  }
  return Record(unit, entry, Reply(unit, buffer, length, transferred));
}

// The flush: a drive is asked to empty its cache, an image or block device is synced (the
// modelled cache first puts what it holds on the medium).
DosDriverStatus Flush(ModrvUnit* unit) {
  if (unit->faults.notReady || unit->formatting) return DriverFailed(kDosDriveNotReady);
  DosDriverStatus status = DriverDone();
  if (unit->scsi) {
    status = ModrvScsiFlush(unit);
  } else {
    int result = ModrvCacheModelled(*unit) ? ModrvCacheFlush(unit) : ModrvFlushMedium(unit);
    if (result != 0) status = DriverFailed(kDosWriteFault);
  }
  if (status.outcome == kDriverDone) ++unit->flushes;
  return status;
}

DosDriverStatus Send(void* context, uint8_t, uint8_t* buffer, uint16_t length, uint16_t* transferred) {
  auto* unit = static_cast<ModrvUnit*>(context);
  if (length == 0) return DriverFailed(kDosInvalidData);
  uint8_t code = buffer[0];
  ModrvLogEntry& entry = Log(unit, true, code, length);
  ModrvUpdateFormat(unit);
  if (code == kSendWriteBlocks) ForgetSense(unit);
  DosDriverStatus status{};
  if (RequestFault(unit, true, code, &status)) return Record(unit, entry, status);
  switch (code) {
    case kSendMediumChanged:
      ++unit->mediumChanges;
      status = DriverDone();
      break;
    case kSendStartFormat: status = ModrvStartFormat(unit); break;
    case kSendWriteBlocks: status = BlockTransfer(unit, true, buffer, length, entry); break;
    case kSendFlush: status = Flush(unit); break;
    default: status = DriverFailed(kDosInvalidFunction); break;
  }
  if (status.outcome == kDriverDone) *transferred = length;
  return Record(unit, entry, status);
}

// Lock counts are the unit's, whichever of its drive letters is asked. Unlocking a medium
// that is not locked and locking past 255 fail as DOS reports them (0xB0, 0xB4). A drive's
// door is locked by the first lock and let go by the last unlock; a drive that refuses
// either leaves the count as it was.
DosDriverStatus LockMedium(void* context, uint8_t, uint8_t function, uint8_t* lockCount) {
  auto* unit = static_cast<ModrvUnit*>(context);
  DosDriverStatus status = DriverDone();
  if (function == 0) {
    if (unit->lockCount == 255) status = DriverFailed(kDosLockCountExceeded);
    else if (unit->scsi && unit->lockCount == 0) status = ModrvScsiSetRemoval(unit, true);
    if (status.outcome == kDriverDone) ++unit->lockCount;
  } else if (function == 1) {
    if (unit->lockCount == 0) status = DriverFailed(kDosVolumeNotLocked);
    else if (unit->scsi && unit->lockCount == 1) status = ModrvScsiSetRemoval(unit, false);
    if (status.outcome == kDriverDone) --unit->lockCount;
  } else if (function != 2) {
    status = DriverFailed(kDosInvalidFunction);
  }
  *lockCount = unit->lockCount;
  return status;
}

const DosBlockDriver kDriver = {Receive, Send, LockMedium, kDeviceHeader};
}  // namespace

const DosBlockDriver* ModrvDriver() { return &kDriver; }
