// The MO device driver's request set, packed as the driver reads its packets.
#include "formatter/device/requests.h"

#include <cstring>

#include "formatter/core/status.h"
#include "formatter/device/driver_io.h"
#include "formatter/device/request_codes.h"
#include "pc/bytes/le_bytes.h"
#include "pc/bytes/signature_table.h"
#include "pc/dos/far_pointer.h"

namespace {
// Each request's default length is the reply's data offset plus the bytes the formatter
// takes.
constexpr uint16_t kSendLength = 10;

// The block transfer packet: code, 0, first sector (32 bits), sector count (16 bits),
// far pointer to the data.
constexpr uint16_t kTransferPacketLength = 12;
constexpr size_t kPacketFirstSector = 2;
constexpr size_t kPacketSectorCount = 6;
constexpr size_t kPacketBuffer = 8;

constexpr uint16_t kMediumInfoLength = 10;
constexpr uint16_t kUnitIdentLength = 55;
constexpr uint16_t kProbeLength = 22;
constexpr uint16_t kDefectCountsLength = 10;
constexpr uint16_t kLastErrorLength = 4 + kLastErrorSenseRoom;

uint32_t mediumWrites = 0;

uint16_t SendShort(uint16_t drive, uint8_t code) {
  uint8_t packet[kSendLength] = {};
  packet[0] = code;
  uint16_t length = kSendLength;
  return IoctlSend(static_cast<uint8_t>(drive), packet, &length);
}

// A receive request without parameters whose reply data (from offset 6) goes to `reply`.
uint16_t ReceiveData(uint16_t drive, uint8_t code, uint8_t* reply, uint16_t count) {
  ReceiveRequest request{code, nullptr, 0, static_cast<uint16_t>(kReplyData + count),
                         reply, kReplyData, count, 0};
  return NegotiatedReceive(static_cast<uint8_t>(drive), &request);
}

uint16_t SectorFactor(uint32_t blockLength) { return static_cast<uint16_t>(blockLength >> 9); }

// The packet's sector count is 16 bits. A transfer of more sectors than that would reach the
// driver cut short (32768 blocks of 2048 bytes as 0 sectors) and come back as a success, so
// it is refused before anything is sent.
bool CountFits(uint16_t blockCount, uint32_t blockLength) {
  return uint32_t{blockCount} * SectorFactor(blockLength) <= 0xFFFF;
}

// Fills the transfer packet after its code byte (offsets 1 to 11): the driver counts
// 512-byte sectors, so block numbers and counts scale by block length / 512.
void FillTransfer(uint8_t* packet, uint32_t firstBlock, uint16_t blockCount,
                  uint32_t blockLength, uint32_t far) {
  uint16_t factor = SectorFactor(blockLength);
  packet[1] = 0;
  WriteLe32(packet + kPacketFirstSector, firstBlock * factor);
  WriteLe16(packet + kPacketSectorCount, static_cast<uint16_t>(blockCount * factor));
  WriteLe32(packet + kPacketBuffer, far);
}
}  // namespace

uint16_t NotifyMediumChanged(uint16_t drive) { return SendShort(drive, kSendMediumChanged); }

uint16_t StartFormatUnit(uint16_t drive) {
  uint16_t status = SendShort(drive, kSendStartFormat);
  if (status == 0) ++mediumWrites;
  return status;
}

uint16_t FlushWrites(uint16_t drive) { return SendShort(drive, kSendFlush); }

uint32_t MediumWritesSent() { return mediumWrites; }

uint16_t WriteBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint8_t* buffer,
                     uint32_t blockLength, uint16_t* transferred) {
  *transferred = 0;
  if (!CountFits(blockCount, blockLength)) return kStatusInvalidData;
  uint32_t far = DosFarAddress(buffer, static_cast<size_t>(blockCount) * blockLength);
  if (far == 0) return kStatusNoMemory;
  uint8_t packet[kTransferPacketLength] = {};
  packet[0] = kSendWriteBlocks;
  FillTransfer(packet, firstBlock, blockCount, blockLength, far);
  uint16_t length = kTransferPacketLength;
  ++mediumWrites;
  uint16_t status = IoctlSend(static_cast<uint8_t>(drive), packet, &length);
  DosFarRelease(far);
  *transferred = status == 0 ? length : 0;
  return status;
}

uint16_t ReadBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint8_t* buffer,
                    uint32_t blockLength, uint16_t* transferred) {
  *transferred = 0;
  if (!CountFits(blockCount, blockLength)) return kStatusInvalidData;
  uint32_t far = DosFarAddress(buffer, static_cast<size_t>(blockCount) * blockLength);
  if (far == 0) return kStatusNoMemory;
  uint8_t packet[kTransferPacketLength] = {};
  FillTransfer(packet, firstBlock, blockCount, blockLength, far);
  ReceiveRequest request{kReceiveReadBlocks, packet + 1, kTransferPacketLength - 1,
                         kTransferPacketLength, nullptr, 0, 0, 0};
  uint16_t status = NegotiatedReceive(static_cast<uint8_t>(drive), &request);
  DosFarRelease(far);
  *transferred = request.transferred;
  return status;
}

uint16_t GetUnitInfo(uint16_t drive, uint8_t* info) {
  return ReceiveData(drive, kReceiveUnitInfo, info, UnitInfoRecord::kSize);
}

uint16_t GetUnitInfo(uint16_t drive, UnitInfo* info) {
  uint8_t reply[UnitInfoRecord::kSize] = {};
  uint16_t status = GetUnitInfo(drive, reply);
  *info = DecodeUnitInfo(reply);
  return status;
}

uint16_t GetUnitAddress(uint16_t drive, uint8_t* hostAdapter, uint8_t* target, uint8_t* slot) {
  UnitInfo info{};
  uint16_t status = GetUnitInfo(drive, &info);
  *hostAdapter = info.hostAdapter;
  *target = info.target;
  *slot = info.slot;
  return status;
}

uint16_t GetMediumInfo(uint16_t drive, uint16_t* mediumType, uint32_t* blockCount,
                       uint32_t* blockLength) {
  uint8_t data[kMediumInfoLength];
  uint16_t status = ReceiveData(drive, kReceiveMediumInfo, data, kMediumInfoLength);
  if (status != 0) return status;
  *mediumType = ReadLe16(data);
  *blockCount = ReadLe32(data + 2);
  *blockLength = ReadLe32(data + 6);
  return 0;
}

uint16_t GetFormatStatus(uint16_t drive, uint8_t* state) {
  // The state poll runs in a tight loop while the unit formats, so it skips the
  // negotiation and asks with a buffer big enough for any reply.
  uint8_t packet[kUnnegotiatedLength] = {};
  packet[0] = kReceiveFormatState;
  uint16_t length = kUnnegotiatedLength;
  uint16_t status = IoctlReceive(static_cast<uint8_t>(drive), packet, &length);
  if (status != 0) return status;
  *state = packet[kReplyData];
  return 0;
}

uint16_t GetUnitIdent(uint16_t drive, uint8_t* ident) {
  return ReceiveData(drive, kReceiveUnitIdent, ident, kUnitIdentLength);
}

uint16_t ProbeDriver(uint16_t drive, uint8_t* reply) {
  return ReceiveData(drive, kReceiveProbe, reply, kProbeLength);
}

uint16_t FindDriver() {
  uint8_t reply[kProbeLength];
  for (uint8_t drive = 0; drive <= kLastDriveNumber; ++drive) {
    if (ProbeDriver(drive, reply) == 0) return 0;
  }
  return kStatusUnknown;
}

uint16_t GetSignatureTable(uint16_t drive, uint8_t* table) {
  return ReceiveData(drive, kReceiveSignatures, table, static_cast<uint16_t>(kSignatureTableBytes));
}

uint16_t VerifyBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint32_t blockLength) {
  if (!CountFits(blockCount, blockLength)) return kStatusInvalidData;
  // The read packet without a buffer: no data comes back.
  uint8_t packet[kTransferPacketLength] = {};
  FillTransfer(packet, firstBlock, blockCount, blockLength, 0);
  ReceiveRequest request{kReceiveVerifyBlocks, packet + 1, kTransferPacketLength - 1,
                         kTransferPacketLength, nullptr, 0, 0, 0};
  return NegotiatedReceive(static_cast<uint8_t>(drive), &request);
}

uint16_t GetDefectCounts(uint16_t drive, DefectCounts* counts) {
  *counts = DefectCounts{};
  uint8_t data[kDefectCountsLength] = {};
  uint16_t status = ReceiveData(drive, kReceiveDefectCounts, data, kDefectCountsLength);
  if (status != 0) return status;
  counts->drive = data[0] == 1;
  counts->primaryGiven = counts->drive && (data[1] & 1) != 0;
  counts->primary = ReadLe32(data + 2);
  counts->grownGiven = counts->drive && (data[1] & 2) != 0;
  counts->grown = ReadLe32(data + 6);
  return 0;
}

uint16_t GetLastError(uint16_t drive, LastError* error) {
  *error = LastError{};
  uint8_t data[kLastErrorLength] = {};
  uint16_t status = ReceiveData(drive, kReceiveLastError, data, kLastErrorLength);
  if (status != 0) return status;
  error->dosError = ReadLe16(data);
  error->opcode = data[2];
  error->senseLength = data[3] < kLastErrorSenseRoom ? data[3] : kLastErrorSenseRoom;
  std::memcpy(error->sense, data + 4, error->senseLength);
  return 0;
}
