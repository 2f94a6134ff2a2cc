// The SCSI command blocks byte by byte against the SPC and SBC field layouts, and what the
// driver makes of real drives' answers: sense data of a running, finished and failed
// FORMAT UNIT, INQUIRY data, READ CAPACITY and the mode parameter header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/modrv/scsi_commands.h"

namespace {
// Copies only the first cdb.length bytes, so comparing the result checks the block's length as
// well as its contents: a 10-byte command where 6 are expected differs in size.
std::vector<uint8_t> Bytes(const ScsiCdb& cdb) { return std::vector<uint8_t>(cdb.bytes, cdb.bytes + cdb.length); }

// One row per command; the builder runs while the table is being filled, so cdb already holds the
// finished block when the loop compares it.
struct CdbCase {
  const char* what;
  ScsiCdb cdb;
  // The whole block, trailing control byte included, so its size has to be the command's own 6, 10
  // or 16 bytes.
  std::vector<uint8_t> expected;
};

TEST(ScsiCommands, CommandBlocksFollowTheFieldLayouts) {
  // The read, write and verify rows also pin when the 16-byte form is chosen. Either operand can
  // force it: LBA 0x100000000 with only 4 blocks takes READ(16), and LBA 7 with 0x10000 blocks
  // takes WRITE(16), while a count of 0xFFFF still fits VERIFY(10). Values such as 0x01020304 have
  // four different bytes, so a swapped byte order can't pass unnoticed.
  const CdbCase cases[] = {
      {"TEST UNIT READY: opcode 00, all else 0", ScsiTestUnitReadyCdb(), {0x00, 0, 0, 0, 0, 0}},
      {"REQUEST SENSE: allocation length in byte 4", ScsiRequestSenseCdb(32), {0x03, 0, 0, 0, 32, 0}},
      {"INQUIRY: EVPD 0, page 0, allocation length big-endian in bytes 3-4", ScsiInquiryCdb(0x0160),
       {0x12, 0, 0, 0x01, 0x60, 0}},
      {"READ CAPACITY(10): no LBA, PMI 0", ScsiReadCapacity10Cdb(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"READ CAPACITY(16): SERVICE ACTION IN 9E / 10, allocation length in bytes 10-13",
       ScsiReadCapacity16Cdb(32),
       {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}},
      {"MODE SENSE(6): DBD 0, PC 0, page 3F, allocation length byte 4", ScsiModeSense6Cdb(192),
       {0x1A, 0, 0x3F, 0, 192, 0}},
      {"MODE SENSE(10): page 3F, allocation length in bytes 7-8", ScsiModeSense10Cdb(0x0102),
       {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x01, 0x02, 0}},
      {"PREVENT ALLOW: PREVENT 01 in byte 4", ScsiPreventAllowCdb(true), {0x1E, 0, 0, 0, 0x01, 0}},
      {"PREVENT ALLOW: 00 allows removal", ScsiPreventAllowCdb(false), {0x1E, 0, 0, 0, 0x00, 0}},
      {"FORMAT UNIT: FMTDATA, CMPLST 0, defect list format 0", ScsiFormatUnitCdb(), {0x04, 0x10, 0, 0, 0, 0}},
      {"SYNCHRONIZE CACHE(10): the whole medium (LBA 0, 0 blocks), IMMED 0", ScsiSynchronizeCacheCdb(),
       {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"READ(10): LBA bytes 2-5, transfer length bytes 7-8", ScsiReadCdb(0x01020304, 0x0506),
       {0x28, 0, 0x01, 0x02, 0x03, 0x04, 0, 0x05, 0x06, 0}},
      {"WRITE(10)", ScsiWriteCdb(400, 32), {0x2A, 0, 0, 0, 0x01, 0x90, 0, 0, 32, 0}},
      {"READ(16) for an LBA past 32 bits: LBA bytes 2-9, length bytes 10-13", ScsiReadCdb(0x100000000ull, 4),
       {0x88, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}},
      {"WRITE(16) for a count past 16 bits", ScsiWriteCdb(7, 0x10000),
       {0x8A, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0}},
      {"VERIFY(10): BYTCHK 0 (byte 1), LBA bytes 2-5, verification length bytes 7-8",
       ScsiVerifyCdb(0x01020304, 0xFFFF), {0x2F, 0, 0x01, 0x02, 0x03, 0x04, 0, 0xFF, 0xFF, 0}},
      {"VERIFY(16) for an LBA past 32 bits: LBA bytes 2-9, length bytes 10-13",
       ScsiVerifyCdb(0x123456789ull, 16), {0x8F, 0, 0, 0, 0, 0x01, 0x23, 0x45, 0x67, 0x89, 0, 0, 0, 16, 0, 0}},
      {"READ DEFECT DATA(10), primary: REQ_PLIST (byte 2 bit 4), format 000, allocation bytes 7-8",
       ScsiReadDefectDataCdb(false, 4), {0x37, 0, 0x10, 0, 0, 0, 0, 0, 4, 0}},
      {"READ DEFECT DATA(10), grown: REQ_GLIST (byte 2 bit 3)", ScsiReadDefectDataCdb(true, 0x0104),
       {0x37, 0, 0x08, 0, 0, 0, 0, 0x01, 0x04, 0}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
  // tells which command differed.
  for (const CdbCase& c : cases) EXPECT_EQ(Bytes(c.cdb), c.expected) << c.what;
}

TEST(ScsiCommands, FormatUnitCarriesOnlyTheShortHeaderWithImmed) {
  // Prefilled with EE so that a byte the function leaves unset shows up; in a zeroed buffer the
  // three zero bytes would match by themselves.
  uint8_t header[kScsiFormatHeaderLength] = {0xEE, 0xEE, 0xEE, 0xEE};
  ScsiFormatUnitHeader(header);
  // Byte 1: FOV 0, DPRY 0, DCRT 0, STPF 0, IP 0, IMMED 1; defect list length 0.
  EXPECT_EQ(std::vector<uint8_t>(header, header + 4), (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x00}));
}

// One answer to a format poll: status and raw sense go in; state, percentage and printed code are
// expected out.
struct SenseCase {
  const char* what;
  // SCSI status byte: 00 is GOOD, 02 is CHECK CONDITION.
  uint8_t status;
  std::vector<uint8_t> sense;
  ScsiFormatPoll state;
  // -1 stands for no percentage, which is distinct from a running format at 0.
  int percent;
  const char* code;
};

// Fixed-format sense as drives return it during and after FORMAT UNIT: byte 2 the key,
// 12/13 ASC/ASCQ, 15 bit 7 SKSV with the progress in 16-17.
TEST(ScsiCommands, FormatPollsDecodeRealSenseData) {
  // Progress is a fraction of 65536, rounded down: 0x8000 gives 50, 0x4000 gives 25, and 0xFFFF
  // gives 99, so a running format doesn't read as 100. ASC/ASCQ 04/04 marks it as running whether
  // the key is 02 or 00; key 02 with 3A/00 is a failure. In the descriptor row, key, ASC and ASCQ
  // sit in bytes 1-3, and the descriptor starting at byte 8 has SKSV in byte 12 and the progress
  // in 13-14.
  const SenseCase cases[] = {
      {"in progress at 0%", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x04, 0, 0x80, 0x00, 0x00},
       kScsiFormatRunning, 0, "02/04/04"},
      {"in progress at 50%", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x04, 0, 0x80, 0x80, 0x00},
       kScsiFormatRunning, 50, "02/04/04"},
      {"in progress at 99%", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x04, 0, 0x80, 0xFF, 0xFF},
       kScsiFormatRunning, 99, "02/04/04"},
      {"in progress, descriptor format with a sense-key-specific descriptor", 0x02,
       {0x72, 0x02, 0x04, 0x04, 0, 0, 0, 0x08, 0x02, 0x06, 0, 0, 0x80, 0x40, 0x00, 0},
       kScsiFormatRunning, 25, "02/04/04"},
      {"in progress without SKSV: no percentage", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x04, 0, 0x00, 0x80, 0x00},
       kScsiFormatRunning, -1, "02/04/04"},
      {"REQUEST SENSE during the format: NO SENSE with 04/04", 0x02,
       {0x70, 0, 0x00, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x04, 0, 0x80, 0x40, 0x00},
       kScsiFormatRunning, 25, "00/04/04"},
      {"in progress, 14 bytes of fixed sense (additional length 6: ASC and ASCQ, no SKSV)", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x04, 0x04},
       kScsiFormatRunning, -1, "02/04/04"},
      {"done: GOOD", 0x00, {}, kScsiFormatDone, -1, "00/00/00"},
      {"failed: medium format corrupted", 0x02,
       {0x70, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x31, 0x00, 0, 0, 0, 0},
       kScsiFormatFailed, -1, "03/31/00"},
      {"failed: format command failed", 0x02,
       {0x70, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x31, 0x01, 0, 0, 0, 0},
       kScsiFormatFailed, -1, "03/31/01"},
      {"failed: the drive refuses FORMAT UNIT", 0x02,
       {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0},
       kScsiFormatFailed, -1, "05/20/00"},
      {"failed: the medium was taken out", 0x02,
       {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0},
       kScsiFormatFailed, -1, "02/3A/00"},
      {"failed: CHECK CONDITION with no sense at all", 0x02, {}, kScsiFormatFailed, -1, "00/00/00"},
  };
  for (const SenseCase& c : cases) {
    // For the rows without sense the length is 0 and data() may be null, so the decoder must not
    // read through the pointer then.
    ScsiSense sense = ScsiDecodeSense(c.sense.data(), c.sense.size());
    // The status is needed beside the sense: both rows with empty sense decode to 00/00/00, yet
    // status 00 means done and 02 means failed.
    ScsiFormatAnswer answer = ScsiDecodeFormatPoll(c.status, sense);
    EXPECT_EQ(answer.state, c.state) << c.what;
    EXPECT_EQ(answer.percent, c.percent) << c.what;
    EXPECT_EQ(ScsiSenseCode(sense), c.code) << c.what;
  }
}

TEST(ScsiCommands, SenseTellsMediumStates) {
  // The sense QEMU's scsi-hd gives without a medium, after a medium change, on a refused
  // eject, and one cut short by its additional length (byte 7 says 4: no ASC in it).
  const uint8_t noMedium[] = {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0};
  // Key 06 is UNIT ATTENTION, and 28/00 reports that the medium may have changed.
  const uint8_t changed[] = {0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0};
  const uint8_t corrupted[] = {0x70, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x31, 0x00, 0, 0, 0, 0};
  const uint8_t shortened[] = {0x70, 0, 0x02, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0};
  EXPECT_TRUE(ScsiNoMedium(ScsiDecodeSense(noMedium, sizeof noMedium)));
  EXPECT_FALSE(ScsiMediumChanged(ScsiDecodeSense(noMedium, sizeof noMedium)));
  EXPECT_TRUE(ScsiMediumChanged(ScsiDecodeSense(changed, sizeof changed)));
  EXPECT_TRUE(ScsiFormatCorrupted(ScsiDecodeSense(corrupted, sizeof corrupted)));
  // Differs from a running format only in the ASCQ, 01 against 04, so a test of key and ASC alone
  // would take a drive spinning up for one that is formatting.
  const uint8_t spinningUp[] = {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0};
  EXPECT_TRUE(ScsiBecomingReady(ScsiDecodeSense(spinningUp, sizeof spinningUp)));
  EXPECT_FALSE(ScsiFormatInProgress(ScsiDecodeSense(spinningUp, sizeof spinningUp)));
  // The array does hold 3A at byte 12, but an additional length of 4 ends the sense after byte 11.
  // The stated length must win over the buffer size.
  EXPECT_FALSE(ScsiNoMedium(ScsiDecodeSense(shortened, sizeof shortened)));
  // The bytes themselves are good sense; the length of 0 alone makes the result invalid.
  EXPECT_FALSE(ScsiDecodeSense(noMedium, 0).valid);
  const uint8_t unknown[] = {0x00, 0, 0x02};
  EXPECT_FALSE(ScsiDecodeSense(unknown, sizeof unknown).valid) << "response code 00 is no sense format";
  // The length limits the dump: four bytes of the 18, with blanks only between them.
  EXPECT_EQ(ScsiSenseBytes(changed, 4), "70 00 06 00");
}

TEST(ScsiCommands, InquiryGivesTypeRemovableAndText) {
  // The 36 bytes are an 8-byte header and 28 characters of text.
  std::vector<uint8_t> data(36, 0);
  // Type 07 is optical memory, bit 7 of byte 1 marks a removable medium, and byte 2 is the
  // version.
  data[0] = 0x07;
  data[1] = 0x80;
  data[2] = 0x02;
  // Must stay at 28 characters, 8 + 16 + 4, because the copy below would run past the vector with
  // more. The blank after \x01 also ends the escape; a hex digit there would become part of it.
  std::string text = "KORVANE MO-640\x01         1.00";
  std::copy(text.begin(), text.end(), data.begin() + 8);
  ScsiIdentity identity{};
  ASSERT_TRUE(ScsiDecodeInquiry(data.data(), data.size(), &identity));
  EXPECT_EQ(identity.deviceType, kScsiTypeOptical);
  EXPECT_TRUE(identity.removable);
  EXPECT_EQ(identity.version, 2);
  EXPECT_EQ(identity.text, "KORVANE MO-640          1.00") << "vendor 8, product 16, revision 4; controls as blanks";
  // 0x20 & 0x1F is 0, the disk type; taking the whole byte would give 32.
  data[0] = 0x20;  // qualifier 1: the type is in the low five bits
  data[1] = 0x00;
  data.resize(35);
  EXPECT_FALSE(ScsiDecodeInquiry(data.data(), data.size(), &identity)) << "standard data is 36 bytes at least";
  data.resize(36);
  // The same identity is decoded into again, so the removable flag left true by the first answer
  // has to be cleared.
  ASSERT_TRUE(ScsiDecodeInquiry(data.data(), data.size(), &identity));
  EXPECT_EQ(identity.deviceType, kScsiTypeDisk);
  EXPECT_FALSE(identity.removable);
}

TEST(ScsiCommands, CapacityAndWriteProtection) {
  // The drive reports the last LBA, not a count: 0x0004BC4F is 310351, hence 310352 blocks.
  const uint8_t mo640[8] = {0x00, 0x04, 0xBC, 0x4F, 0x00, 0x00, 0x08, 0x00};  // last LBA 310351, 2048
  ScsiCapacity capacity{};
  ASSERT_TRUE(ScsiDecodeCapacity10(mo640, &capacity));
  EXPECT_EQ(capacity.blocks, 310352u);
  EXPECT_EQ(capacity.blockLength, 2048u);
  // A last LBA of FFFFFFFF says the capacity doesn't fit this form; adding one in 32 bits would
  // also wrap to 0 blocks.
  const uint8_t overflow[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00};
  EXPECT_FALSE(ScsiDecodeCapacity10(overflow, &capacity)) << "the (16) form must be asked";
  // Eight bytes of last LBA, 0x100000000, then four of block length. Only these 12 are supplied,
  // so the decoder must not read further into the answer.
  const uint8_t large[12] = {0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x00, 0x00, 0x02, 0x00};
  ScsiDecodeCapacity16(large, &capacity);
  EXPECT_EQ(capacity.blocks, 0x100000001ull);
  EXPECT_EQ(capacity.blockLength, 512u);
  // WP is bit 7 of the device-specific parameter, which is byte 2 in the 6-byte command's header.
  const uint8_t protected6[4] = {0x23, 0x00, 0x80, 0x08};
  const uint8_t writable6[4] = {0x23, 0x00, 0x10, 0x08};  // DPOFUA, not WP
  // The mode data length takes two bytes here, which moves the device-specific parameter to byte
  // 3. Byte 2 is 0, so reading at the short header's offset would report the medium as writable.
  const uint8_t protected10[8] = {0, 0x26, 0, 0x80, 0, 0, 0, 8};
  EXPECT_TRUE(ScsiWriteProtected6(protected6));
  EXPECT_FALSE(ScsiWriteProtected6(writable6));
  EXPECT_TRUE(ScsiWriteProtected10(protected10));
}
}  // namespace
