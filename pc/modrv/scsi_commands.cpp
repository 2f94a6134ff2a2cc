// SCSI command blocks and the decoding of the drive's answers.
#include "pc/modrv/scsi_commands.h"

#include <cstdio>
#include <cstring>

namespace {
// Builds the byte blocks sent to a drive and turns its raw answers into small structs and
// yes-or-no tests. A command block starts here with its unused bytes zero, so a builder writes
// just the fields it needs. On the way back ScsiDecodeSense comes first: the sense tests and
// ScsiDecodeFormatPoll take its result, and the tests hold only when valid is set. Nothing is kept
// between calls, and a decoder that takes no length relies on the caller for the full array its
// parameter names.
ScsiCdb Cdb(uint8_t length, uint8_t opcode) {
  ScsiCdb cdb{};
  cdb.length = length;
  cdb.bytes[0] = opcode;
  return cdb;
}

// Command blocks and their data carry big-endian fields.
void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, static_cast<uint16_t>(v >> 16));
  PutBe16(p + 2, static_cast<uint16_t>(v));
}
void PutBe64(uint8_t* p, uint64_t v) {
  PutBe32(p, static_cast<uint32_t>(v >> 32));
  PutBe32(p + 4, static_cast<uint32_t>(v));
}
uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t GetBe32(const uint8_t* p) { return uint32_t{GetBe16(p)} << 16 | GetBe16(p + 2); }
uint64_t GetBe64(const uint8_t* p) { return uint64_t{GetBe32(p)} << 32 | GetBe32(p + 4); }

ScsiCdb Transfer(bool write, uint64_t lba, uint32_t blocks) {
  // Both limits must hold, as the 10-byte form has four bytes for the address and two for the
  // count: 65536 blocks at LBA 0 already need the 16-byte form.
  if (lba <= UINT32_MAX && blocks <= UINT16_MAX) {
    ScsiCdb cdb = Cdb(10, write ? kScsiWrite10 : kScsiRead10);
    PutBe32(cdb.bytes + 2, static_cast<uint32_t>(lba));
    PutBe16(cdb.bytes + 7, static_cast<uint16_t>(blocks));
    return cdb;
  }
  ScsiCdb cdb = Cdb(16, write ? kScsiWrite16 : kScsiRead16);
  PutBe64(cdb.bytes + 2, lba);
  PutBe32(cdb.bytes + 10, blocks);
  return cdb;
}

// Printable ASCII, anything else a blank (INQUIRY text is ASCII by the standard; some
// drives pad with NULs).
void AppendText(std::string* text, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
    text->push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
  }
}
}  // namespace

ScsiCdb ScsiTestUnitReadyCdb() { return Cdb(6, kScsiTestUnitReady); }

ScsiCdb ScsiRequestSenseCdb(uint8_t allocation) {
  ScsiCdb cdb = Cdb(6, kScsiRequestSense);
  cdb.bytes[4] = allocation;
  return cdb;
}

ScsiCdb ScsiInquiryCdb(uint16_t allocation) {
  ScsiCdb cdb = Cdb(6, kScsiInquiry);
  // An allocation below 256 leaves byte 3 zero, so a drive that reads byte 4 alone sees the same
  // length: 36 is stored as 00 24.
  PutBe16(cdb.bytes + 3, allocation);
  return cdb;
}

ScsiCdb ScsiReadCapacity10Cdb() { return Cdb(10, kScsiReadCapacity10); }

ScsiCdb ScsiReadCapacity16Cdb(uint32_t allocation) {
  ScsiCdb cdb = Cdb(16, kScsiServiceActionIn16);
  // The opcode is shared by several commands; this service action in byte 1 selects READ
  // CAPACITY(16).
  cdb.bytes[1] = kScsiReadCapacity16Action;
  PutBe32(cdb.bytes + 10, allocation);
  return cdb;
}

ScsiCdb ScsiModeSense6Cdb(uint8_t allocation) {
  ScsiCdb cdb = Cdb(6, kScsiModeSense6);
  cdb.bytes[2] = 0x3F;  // PC 00 (current values), page code 3F (all pages)
  cdb.bytes[4] = allocation;
  return cdb;
}

ScsiCdb ScsiModeSense10Cdb(uint16_t allocation) {
  ScsiCdb cdb = Cdb(10, kScsiModeSense10);
  cdb.bytes[2] = 0x3F;
  PutBe16(cdb.bytes + 7, allocation);
  return cdb;
}

ScsiCdb ScsiPreventAllowCdb(bool prevent) {
  ScsiCdb cdb = Cdb(6, kScsiPreventAllow);
  cdb.bytes[4] = prevent ? 0x01 : 0x00;  // PREVENT field, bits 0-1
  return cdb;
}

ScsiCdb ScsiReadCdb(uint64_t lba, uint32_t blocks) { return Transfer(false, lba, blocks); }
ScsiCdb ScsiWriteCdb(uint64_t lba, uint32_t blocks) { return Transfer(true, lba, blocks); }

ScsiCdb ScsiSynchronizeCacheCdb() { return Cdb(10, kScsiSynchronizeCache10); }

ScsiCdb ScsiVerifyCdb(uint64_t lba, uint32_t blocks) {
  // Byte 1: VRPROTECT 0, DPO 0, BYTCHK 00; the group number byte stays 0.
  if (lba <= UINT32_MAX && blocks <= UINT16_MAX) {
    ScsiCdb cdb = Cdb(10, kScsiVerify10);
    PutBe32(cdb.bytes + 2, static_cast<uint32_t>(lba));
    PutBe16(cdb.bytes + 7, static_cast<uint16_t>(blocks));
    return cdb;
  }
  ScsiCdb cdb = Cdb(16, kScsiVerify16);
  PutBe64(cdb.bytes + 2, lba);
  PutBe32(cdb.bytes + 10, blocks);
  return cdb;
}

ScsiCdb ScsiReadDefectDataCdb(bool grown, uint16_t allocation) {
  ScsiCdb cdb = Cdb(10, kScsiReadDefectData10);
  // Byte 2: REQ_PLIST (bit 4) or REQ_GLIST (bit 3), defect list format 000 (short block).
  cdb.bytes[2] = grown ? 0x08 : 0x10;
  PutBe16(cdb.bytes + 7, allocation);
  return cdb;
}

bool ScsiDecodeDefectCount(const uint8_t header[kScsiDefectHeaderLength], bool grown, uint32_t* count) {
  bool given = (header[1] & (grown ? 0x08 : 0x10)) != 0;
  uint8_t format = header[1] & 0x07;
  // A drive may answer in a format of its own rather than the one asked for.
  uint32_t descriptor = format == 0 ? 4 : format == 3 || format == 4 || format == 5 ? 8 : 0;
  if (!given || descriptor == 0) return false;
  *count = GetBe16(header + 2) / descriptor;
  return true;
}

ScsiCdb ScsiFormatUnitCdb() {
  ScsiCdb cdb = Cdb(6, kScsiFormatUnit);
  cdb.bytes[1] = 0x10;  // FMTDATA; CMPLST 0; defect list format 000 (short block)
  return cdb;
}

void ScsiFormatUnitHeader(uint8_t header[kScsiFormatHeaderLength]) {
  header[0] = 0;     // protection field usage 0
  header[1] = 0x02;  // IMMED; FOV 0: the drive's own defaults for the other options
  header[2] = 0;     // defect list length 0
  header[3] = 0;
}

ScsiSense ScsiDecodeSense(const uint8_t* sense, size_t length) {
  ScsiSense result{};
  if (length < 1) return result;
  // Bit 7 is a flag beside the response code, so 0xF0 is handled as 0x70.
  uint8_t code = sense[0] & 0x7F;
  if (code == 0x70 || code == 0x71) {
    if (length < 3) return result;
    result.valid = true;
    result.key = sense[2] & 0x0F;
    // The additional sense length (byte 7) says how much of the rest the drive filled in.
    size_t filled = length >= 8 ? std::min<size_t>(length, size_t{8} + sense[7]) : length;
    // Short sense still yields its key, with the missing codes left 0. If byte 7 is 6, filled is
    // at most 14: ASC and ASCQ are taken, the progress is not. It takes 10 there, and 18 bytes
    // received, to reach bytes 15 to 17.
    if (filled > 12) result.asc = sense[12];
    if (filled > 13) result.ascq = sense[13];
    if (filled > 17 && (sense[15] & 0x80) != 0) {
      result.sksv = true;
      result.progress = GetBe16(sense + 16);
    }
    return result;
  }
  if (code == 0x72 || code == 0x73) {
    if (length < 4) return result;
    result.valid = true;
    result.key = sense[1] & 0x0F;
    result.asc = sense[2];
    result.ascq = sense[3];
    size_t end = length >= 8 ? std::min<size_t>(length, size_t{8} + sense[7]) : length;
    // Descriptors follow from byte 8: type, additional length, then its bytes.
    for (size_t at = 8; at + 2 <= end; at += size_t{2} + sense[at + 1]) {
      // Type 0x02 is the sense-key-specific descriptor. One starting at byte 8 has its valid bit
      // in byte 12 and the progress in bytes 13 and 14, hence the seven bytes required. The loop
      // steps by at least two, so an additional length of 0 cannot stall it.
      if (sense[at] == 0x02 && at + 7 <= end && (sense[at + 4] & 0x80) != 0) {
        result.sksv = true;
        result.progress = GetBe16(sense + at + 5);
      }
    }
  }
  // An unknown response code arrives here with valid false and key 0, which equals NO SENSE; valid
  // tells the two apart.
  return result;
}

std::string ScsiSenseCode(const ScsiSense& sense) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X/%02X", sense.key, sense.asc, sense.ascq);
  return text;
}

std::string ScsiSenseBytes(const uint8_t* sense, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    // Room for a blank, two digits and the terminating NUL.
    char byte[4];
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", sense[i]);
    text += byte;
  }
  return text;
}

bool ScsiNoMedium(const ScsiSense& sense) { return sense.valid && sense.key == kSenseNotReady && sense.asc == 0x3A; }

bool ScsiBecomingReady(const ScsiSense& sense) {
  // A running format shares key 02 and ASC 04, so ASCQ has to match too; otherwise
  // ModrvScsiRefresh would wait for a formatting drive as for one spinning up.
  return sense.valid && sense.key == kSenseNotReady && sense.asc == 0x04 && sense.ascq == 0x01;
}

bool ScsiMediumChanged(const ScsiSense& sense) {
  // Other unit attentions, such as ASC 29 after a reset, say nothing of a new medium and must not
  // count as a change.
  return sense.valid && sense.key == kSenseUnitAttention && sense.asc == 0x28;
}

bool ScsiFormatInProgress(const ScsiSense& sense) {
  // REQUEST SENSE during a format may answer NO SENSE with the same ASC and ASCQ.
  return sense.valid && (sense.key == kSenseNotReady || sense.key == kSenseNoSense) && sense.asc == 0x04 &&
         sense.ascq == 0x04;
}

bool ScsiFormatCorrupted(const ScsiSense& sense) {
  return sense.valid && sense.key == kSenseMediumError && sense.asc == 0x31;
}

ScsiFormatAnswer ScsiDecodeFormatPoll(uint8_t status, const ScsiSense& sense) {
  if (status == kScsiStatusGood) return ScsiFormatAnswer{kScsiFormatDone, -1};
  if (status == kScsiStatusCheckCondition && ScsiFormatInProgress(sense)) {
    // The progress indication counts 65536ths; round down, so 100 is never shown running.
    int percent = sense.sksv ? static_cast<int>(uint32_t{sense.progress} * 100 / 65536) : -1;
    // Progress 32768 gives 50, and the highest, 65535, gives 6553500 / 65536 = 99. With -1 the
    // caller keeps the last percentage it knew.
    return ScsiFormatAnswer{kScsiFormatRunning, percent};
  }
  return ScsiFormatAnswer{kScsiFormatFailed, -1};
}

bool ScsiServedType(uint8_t deviceType) {
  return deviceType == kScsiTypeDisk || deviceType == kScsiTypeOptical || deviceType == kScsiTypeSimplifiedDisk;
}

std::string ScsiTypeName(uint8_t deviceType) {
  // SPC's peripheral device types, as far as a drive on an MO user's bus might be one.
  static const char* const kNames[] = {
      "direct-access device", "tape drive", "printer", "processor device", "write-once drive",
      "CD-ROM drive", "scanner", "optical memory device", "medium changer", "communications device",
      "graphic arts device", "graphic arts device", "storage array controller", "enclosure",
      "simplified direct-access device", "optical card drive"};
  if (deviceType < sizeof kNames / sizeof kNames[0]) return kNames[deviceType];
  return "device of an unknown type";
}

bool ScsiDecodeInquiry(const uint8_t* data, size_t length, ScsiIdentity* identity) {
  // The revision field ends at byte 35, so a shorter answer is refused before identity is touched.
  if (length < 36) return false;
  identity->deviceType = data[0] & 0x1F;
  identity->removable = (data[1] & 0x80) != 0;
  identity->version = data[2];
  identity->text.clear();
  // The three fields keep their fixed widths, and only blanks at the very end are dropped.
  // All-blank fields leave the text empty, for which ModrvScsiDescription has its own wording.
  AppendText(&identity->text, data + 8, 8);
  AppendText(&identity->text, data + 16, 16);
  AppendText(&identity->text, data + 32, 4);
  while (!identity->text.empty() && identity->text.back() == ' ') identity->text.pop_back();
  return true;
}

bool ScsiDecodeCapacity10(const uint8_t data[8], ScsiCapacity* capacity) {
  uint32_t last = GetBe32(data);
  if (last == UINT32_MAX) return false;
  // The drive reports the last address, not a count: 999 means 1000 blocks.
  capacity->blocks = uint64_t{last} + 1;
  capacity->blockLength = GetBe32(data + 4);
  return true;
}

void ScsiDecodeCapacity16(const uint8_t data[12], ScsiCapacity* capacity) {
  capacity->blocks = GetBe64(data) + 1;
  capacity->blockLength = GetBe32(data + 8);
}

// The length field is one byte in the 6-byte command's header and two in the 10-byte one's, which
// moves the device-specific parameter from byte 2 to byte 3.
bool ScsiWriteProtected6(const uint8_t header[4]) { return (header[2] & 0x80) != 0; }
bool ScsiWriteProtected10(const uint8_t header[8]) { return (header[3] & 0x80) != 0; }
