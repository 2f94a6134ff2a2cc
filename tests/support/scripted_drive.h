// A SCSI drive of the test's own behind the driver's command transport (ScsiSetTransport):
// its identity, its medium and the answers real drives give (a medium change, no medium,
// write protection, a corrupted format, a format that runs, fails or is refused, a short
// transfer, medium errors, VERIFY and READ DEFECT DATA as the SBC layouts give them), with
// every command block it was sent kept in order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/modrv/scsi_commands.h"
#include "pc/modrv/sg_io.h"

namespace scripted {
// Fixed-format sense: key, ASC, ASCQ and, when progress >= 0, SKSV with the progress.
inline std::vector<uint8_t> Sense(uint8_t key, uint8_t asc, uint8_t ascq, int progress = -1) {
  std::vector<uint8_t> sense(18, 0);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
  if (progress >= 0) {
    sense[15] = 0x80;
    sense[16] = static_cast<uint8_t>(progress >> 8);
    sense[17] = static_cast<uint8_t>(progress);
  }
  return sense;
}

inline uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void PutBe(uint8_t* p, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// The drive: its identity, its medium and what the test wants it to answer.
struct TestDrive {
  uint8_t type = kScsiTypeOptical;
  bool removable = true;
  bool medium = true;
  bool writeProtected = false;
  bool corrupted = false;  // answers 03/31/00 until formatted
  int spinningUp = 0;      // TEST UNIT READY answers 02/04/01 this many more times
  uint32_t blockLength = 2048;
  uint64_t blocks = 64;  // past 2^32 - 1 READ CAPACITY(10) answers all ones and (16) tells
  std::vector<uint8_t> data = std::vector<uint8_t>(64 * 2048, 0x5A);
  bool changePending = false;  // the next command meets 06/28/00
  int writesBeforeChange = -1;  // this many WRITEs go through, then the medium changes
  uint32_t readResidual = 0;   // READ answers GOOD with this many bytes not transferred
  std::vector<uint8_t> formatRefusal;  // FORMAT UNIT's answer when set
  std::vector<std::vector<uint8_t>> formatPolls;  // TEST UNIT READY while formatting; then GOOD
  size_t pollsAnswered = 0;
  bool formatting = false;
  bool prevented = false;
  std::vector<std::vector<uint8_t>> commands;  // every command block, in order
  std::vector<uint8_t> formatHeader;
  std::vector<uint32_t> badBlocks;  // READ and VERIFY over these answer 03/11/00
  bool verifies = true;             // else VERIFY is an invalid opcode (05/20/00)
  // READ DEFECT DATA: each list's header as the drive answers it, or refused when empty.
  std::vector<uint8_t> primaryHeader;
  std::vector<uint8_t> grownHeader;
  bool changeAtVerify = false;  // the next VERIFY meets a medium change (06/28/00)
};

inline TestDrive drive;

// A medium of `blocks` blocks of `length` bytes, each byte `fill`.
inline void PutMedium(uint64_t blocks, uint32_t length, uint8_t fill = 0) {
  drive.blocks = blocks;
  drive.blockLength = length;
  drive.data.assign(blocks * length, fill);
}

inline ScsiResult Check(const std::vector<uint8_t>& sense) {
  ScsiResult result{};
  result.status = kScsiStatusCheckCondition;
  std::memcpy(result.sense, sense.data(), sense.size());
  result.senseLength = static_cast<uint8_t>(sense.size());
  result.decoded = ScsiDecodeSense(result.sense, result.senseLength);
  return result;
}

// A medium error at the first bad block of [lba, lba + count), with its address in the
// information field (VALID set), as drives report an unrecovered read error.
inline bool MediumError(uint64_t lba, uint64_t count, ScsiResult* result) {
  for (uint32_t bad : drive.badBlocks) {
    if (bad >= lba && bad < lba + count) {
      std::vector<uint8_t> sense = Sense(kSenseMediumError, 0x11, 0x00);
      sense[0] = 0xF0;
      for (int i = 0; i < 4; ++i) sense[3 + i] = static_cast<uint8_t>(bad >> (24 - 8 * i));
      *result = Check(sense);
      return true;
    }
  }
  return false;
}

inline ScsiResult Transfer(const uint8_t* c, uint8_t* data, uint32_t length) {
  if (!drive.medium) return Check(Sense(kSenseNotReady, 0x3A, 0));
  uint32_t lba = Be32(c + 2);
  uint32_t count = uint32_t{c[7]} << 8 | c[8];
  if (uint64_t{lba} + count > drive.blocks) return Check(Sense(kSenseIllegalRequest, 0x21, 0));
  ScsiResult error{};
  if (c[0] == kScsiRead10 && MediumError(lba, count, &error)) return error;
  uint8_t* at = drive.data.data() + size_t{lba} * drive.blockLength;
  if (c[0] == kScsiWrite10) {
    if (drive.writeProtected) return Check(Sense(kSenseDataProtect, 0x27, 0));
    if (drive.writesBeforeChange == 0) {
      drive.writesBeforeChange = -1;
      return Check(Sense(kSenseUnitAttention, 0x28, 0));
    }
    if (drive.writesBeforeChange > 0) --drive.writesBeforeChange;
    std::memcpy(at, data, length);
    return ScsiResult{};
  }
  uint32_t moved = length - std::min(length, drive.readResidual);
  std::memcpy(data, at, moved);
  ScsiResult result{};
  result.residual = static_cast<int>(length - moved);
  return result;
}

inline ScsiResult Answer(const ScsiCdb& cdb, uint8_t* data, uint32_t length) {
  const uint8_t* c = cdb.bytes;
  if (drive.changePending && c[0] != kScsiInquiry && c[0] != kScsiRequestSense) {
    drive.changePending = false;
    return Check(Sense(kSenseUnitAttention, 0x28, 0));
  }
  bool noMedium = !drive.medium;
  switch (c[0]) {
    case kScsiInquiry:
      std::memset(data, 0, length);
      data[0] = drive.type;
      data[1] = drive.removable ? 0x80 : 0;
      data[2] = 5;
      std::memcpy(data + 8, "KORVANE TEST DRIVE      1.00", 28);
      return ScsiResult{};
    case kScsiTestUnitReady:
      if (drive.formatting) {
        if (drive.pollsAnswered < drive.formatPolls.size()) return Check(drive.formatPolls[drive.pollsAnswered++]);
        drive.formatting = false;
        drive.corrupted = false;
      }
      if (noMedium) return Check(Sense(kSenseNotReady, 0x3A, 0));
      if (drive.spinningUp > 0) {
        --drive.spinningUp;
        return Check(Sense(kSenseNotReady, 0x04, 0x01));
      }
      if (drive.corrupted) return Check(Sense(kSenseMediumError, 0x31, 0));
      return ScsiResult{};
    case kScsiReadCapacity10:
      if (noMedium) return Check(Sense(kSenseNotReady, 0x3A, 0));
      PutBe(data, std::min<uint64_t>(drive.blocks - 1, 0xFFFFFFFF), 4);
      PutBe(data + 4, drive.blockLength, 4);
      return ScsiResult{};
    case kScsiServiceActionIn16:
      if (noMedium) return Check(Sense(kSenseNotReady, 0x3A, 0));
      std::memset(data, 0, length);
      PutBe(data, drive.blocks - 1, 8);
      PutBe(data + 8, drive.blockLength, 4);
      return ScsiResult{};
    case kScsiModeSense6:
      std::memset(data, 0, length);
      data[0] = 3;
      data[2] = drive.writeProtected ? 0x80 : 0;
      return ScsiResult{};
    case kScsiPreventAllow:
      drive.prevented = (c[4] & 1) != 0;
      return ScsiResult{};
    case kScsiFormatUnit:
      drive.formatHeader.assign(data, data + length);
      if (!drive.formatRefusal.empty()) return Check(drive.formatRefusal);
      drive.formatting = true;
      drive.pollsAnswered = 0;
      return ScsiResult{};
    case kScsiVerify10:
    case kScsiVerify16: {
      if (!drive.verifies) return Check(Sense(kSenseIllegalRequest, 0x20, 0));
      if (drive.changeAtVerify) {
        drive.changeAtVerify = false;
        return Check(Sense(kSenseUnitAttention, 0x28, 0));
      }
      bool ten = c[0] == kScsiVerify10;
      uint64_t lba = ten ? Be32(c + 2) : uint64_t{Be32(c + 2)} << 32 | Be32(c + 6);
      uint32_t count = ten ? uint32_t{c[7]} << 8 | c[8] : Be32(c + 10);
      if (lba + count > drive.blocks) return Check(Sense(kSenseIllegalRequest, 0x21, 0));
      ScsiResult error{};
      return MediumError(lba, count, &error) ? error : ScsiResult{};
    }
    case kScsiReadDefectData10: {
      const std::vector<uint8_t>& header = (c[2] & 0x08) != 0 ? drive.grownHeader : drive.primaryHeader;
      if (header.empty()) return Check(Sense(kSenseIllegalRequest, 0x20, 0));
      std::memcpy(data, header.data(), std::min<size_t>(length, header.size()));
      return ScsiResult{};
    }
    case kScsiRead10:
    case kScsiWrite10:
      return Transfer(c, data, length);
    default:
      return Check(Sense(kSenseIllegalRequest, 0x20, 0));
  }
}

inline ScsiResult Run(int, const ScsiCdb& cdb, ScsiDirection, void* data, uint32_t length, uint32_t) {
  drive.commands.emplace_back(cdb.bytes, cdb.bytes + cdb.length);
  return Answer(cdb, static_cast<uint8_t*>(data), length);
}

inline bool TakesCommands(int) { return true; }

inline const ScsiTransport kTransport = {TakesCommands, Run};

// How many commands of `opcode` the drive was sent.
inline size_t Count(uint8_t opcode) {
  size_t n = 0;
  for (const std::vector<uint8_t>& cdb : drive.commands) n += cdb[0] == opcode;
  return n;
}
}  // namespace scripted
