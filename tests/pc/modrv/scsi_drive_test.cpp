// The driver serving a drive that answers SCSI commands, against a drive of the test's own
// behind the command transport: what it asks, and what it makes of the answers real drives
// give (a medium change, no medium, write protection, a corrupted format, a format that
// runs, fails or is refused). The kernel's SG_IO path itself is run in a QEMU guest
// (tests/e2e/formatter_real_drive_test.sh).
#include <cstring>
#include <string>
#include <vector>

#include "support/modrv_fixture.h"
#include "pc/modrv/scsi_commands.h"
#include "pc/modrv/sg_io.h"
#include "support/scripted_drive.h"

namespace {
using namespace scripted;

class ModrvScsiDrive : public ModrvTest {
 protected:
  void SetUp() override {
    ModrvTest::SetUp();
    drive = scripted::TestDrive{};
    ScsiSetTransport(&scripted::kTransport);
  }
  void TearDown() override {
    ModrvTest::TearDown();
    ScsiSetTransport(nullptr);
  }
  // The drive sits behind a character device that no program would take for an image.
  void StartDrive(const std::string& keys = "") { Start({"path=/dev/null" + keys}); }

  static size_t Count(uint8_t opcode) { return scripted::Count(opcode); }
  // What the driver tells on stderr when it lets the units go.
  static std::string StopReport() {
    testing::internal::CaptureStderr();
    ModrvStop(true);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(ModrvScsiDrive, ServesTheDrivesIdentityMediumAndBlocks) {
  StartDrive();
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe16(&medium.bytes[6]), 1);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 64u);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 2048u);
  Reply ident = Receive(kDriveD, 17, 61);
  EXPECT_EQ(ident.bytes[6], kScsiTypeOptical);
  EXPECT_EQ(ident.bytes[7], 0x80);
  EXPECT_STREQ(reinterpret_cast<const char*>(&ident.bytes[9]), "KORVANE TEST DRIVE      1.00");

  // Block 3 as sectors 12 to 15; then sectors 13 and 14 alone, inside block 3, which the
  // driver reads and writes back whole.
  std::vector<uint8_t> block = Pattern(2048, 1);
  ASSERT_EQ(WriteSectors(kDriveD, 12, block), 0);
  EXPECT_EQ(std::vector<uint8_t>(drive.data.begin() + 3 * 2048, drive.data.begin() + 4 * 2048), block);
  std::vector<uint8_t> inner = Pattern(1024, 9);
  ASSERT_EQ(WriteSectors(kDriveD, 13, inner), 0);
  std::copy(inner.begin(), inner.end(), block.begin() + 512);
  EXPECT_EQ(std::vector<uint8_t>(drive.data.begin() + 3 * 2048, drive.data.begin() + 4 * 2048), block);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadSectors(kDriveD, 13, 2, &back), 0);
  EXPECT_EQ(back, inner);
  // Past the end of the medium.
  EXPECT_EQ(ReadSectors(kDriveD, 64 * 4, 4, &back), 27);
}

TEST_F(ModrvScsiDrive, AFixedDiskIsRefusedWithoutFixed) {
  drive.type = kScsiTypeDisk;
  drive.removable = false;
  EXPECT_EQ(StartRefused({"path=/dev/null"}), "/dev/null is a fixed disk; give fixed=1 to serve it anyway");
  ModrvStop(false);
  StartDrive(",fixed=1");
  EXPECT_EQ(Receive(kDriveD, 17, 61).bytes[7], 0x00) << "served, and not called removable";
}

TEST_F(ModrvScsiDrive, MediumStatesComeFromTheDrive) {
  drive.medium = false;
  StartDrive();
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0xFF) << "no medium: not ready";
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 21);

  // A write-protected medium of 512-byte blocks goes in.
  drive.medium = true;
  drive.changePending = true;
  drive.writeProtected = true;
  drive.blockLength = 512;
  drive.blocks = 256;
  drive.data.assign(256 * 512, 0);
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe16(&medium.bytes[6]), 0x8001);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 256u);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 512u);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(512, 2)), 19);

  // A medium that is still spinning up is waited for.
  drive.changePending = true;
  drive.writeProtected = false;
  drive.spinningUp = 3;
  size_t asked = Count(kScsiTestUnitReady);
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 1);
  EXPECT_EQ(Count(kScsiTestUnitReady) - asked, 5u) << "the change, three answers of spinning up, then ready";

  // A medium whose format is corrupted wants the low-level format.
  drive.changePending = true;
  drive.writeProtected = false;
  drive.corrupted = true;
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x81);
}

// A medium changed under a running flow: the block request that meets the change fails,
// and so does every one after, until the medium is asked for again.
TEST_F(ModrvScsiDrive, AMediumChangeStopsBlockRequestsUntilTheMediumIsAskedFor) {
  StartDrive();
  drive.changePending = true;
  drive.blocks = 32;
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 34);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 3)), 34) << "nothing meant for the old medium is written";
  EXPECT_EQ(drive.data[0], 0x5A);
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 32u);
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 0);
  EXPECT_EQ(ModrvUnitAt(0)->driveChanges, 1u);
}

TEST_F(ModrvScsiDrive, TheLockHoldsTheDoorFromTheFirstLockToTheLastUnlock) {
  StartDrive();
  EXPECT_FALSE(drive.prevented) << "removal is allowed at start";
  EXPECT_EQ(LockCall(kDriveD, 0), 1);
  EXPECT_TRUE(drive.prevented);
  EXPECT_EQ(LockCall(kDriveD, 0), 2);
  EXPECT_EQ(LockCall(kDriveD, 1), 1);
  EXPECT_TRUE(drive.prevented);
  EXPECT_EQ(LockCall(kDriveD, 1), 0);
  EXPECT_FALSE(drive.prevented);
  EXPECT_EQ(LockCall(kDriveD, 0), 1);
  ModrvStop(false);
  EXPECT_FALSE(drive.prevented) << "letting the unit go allows removal";
}

TEST_F(ModrvScsiDrive, TheLowLevelFormatIsTheDrivesAndIsPolledToItsEnd) {
  StartDrive(",type=0x81");
  drive.formatPolls = {Sense(kSenseNotReady, 4, 4, 0), Sense(kSenseNotReady, 4, 4, 0x8000),
                       Sense(kSenseNotReady, 4, 4, 0xFFFF)};
  ASSERT_EQ(Send(kDriveD, 2), 0);
  std::vector<uint8_t> sent = drive.commands.back();
  EXPECT_EQ(sent, (std::vector<uint8_t>{0x04, 0x10, 0, 0, 0, 0}));
  EXPECT_EQ(drive.formatHeader, (std::vector<uint8_t>{0, 0x02, 0, 0})) << "IMMED, no defect list";
  const int percents[] = {0, 50, 99};
  for (int percent : percents) {
    EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 0);
    EXPECT_EQ(ModrvUnitAt(0)->formatPercent, percent);
  }
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 1);
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 1) << "it stays finished";
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 1) << "the medium no longer needs the format";
  EXPECT_EQ(drive.data, std::vector<uint8_t>(64 * 2048, 0x5A)) << "nothing was written from the host";
  EXPECT_EQ(Count(kScsiWrite10), 0u);
}

TEST_F(ModrvScsiDrive, AFormatThatFailsOrIsRefusedEndsFailedWithItsSenseOnStderr) {
  StartDrive();
  drive.formatPolls = {Sense(kSenseNotReady, 4, 4, 0x1000), Sense(kSenseMediumError, 0x31, 0x01)};
  ASSERT_EQ(Send(kDriveD, 2), 0);
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 0);
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 2);
  std::string report = StopReport();
  EXPECT_NE(report.find("MO unit D: FORMAT UNIT failed: sense 03/31/01 (70 00 03 00"), std::string::npos) << report;

  drive = scripted::TestDrive{};
  drive.formatRefusal = Sense(kSenseIllegalRequest, 0x20, 0);
  StartDrive();
  EXPECT_EQ(Send(kDriveD, 2), 22) << "an unknown command, as DOS names it";
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 1) << "no format runs";
  report = StopReport();
  EXPECT_NE(report.find("MO unit D: FORMAT UNIT refused: sense 05/20/00"), std::string::npos) << report;
}

// The verify of a medium check: receive request 18 carries the read packet without a buffer.
Reply Verify(uint32_t sector, uint16_t count) {
  Reply reply{};
  for (int i = 0; i < 4; ++i) reply.bytes[2 + i] = static_cast<uint8_t>(sector >> (8 * i));
  reply.bytes[6] = static_cast<uint8_t>(count);
  reply.bytes[7] = static_cast<uint8_t>(count >> 8);
  reply.bytes[0] = 18;
  reply.length = 12;
  reply.error = DosIoctlReceive(kDriveD, reply.bytes.data(), &reply.length);
  return reply;
}

// Why the last request failed: DOS error, opcode, sense length and bytes (request 20).
struct Why {
  uint16_t error;
  uint8_t opcode;
  std::vector<uint8_t> sense;
};
Why LastError() {
  Reply reply = Receive(kDriveD, 20, 6 + 36);
  EXPECT_EQ(reply.error, 0);
  return Why{ReadLe16(&reply.bytes[6]), reply.bytes[8],
             std::vector<uint8_t>(reply.bytes.begin() + 10, reply.bytes.begin() + 10 + reply.bytes[9])};
}

TEST_F(ModrvScsiDrive, AVerifyIsOneCommandWithoutDataAndAMediumErrorKeepsItsSense) {
  drive.badBlocks = {37};
  StartDrive();
  ASSERT_EQ(Verify(0, 30 * 4).error, 0);
  EXPECT_EQ(drive.commands.back(), (std::vector<uint8_t>{0x2F, 0, 0, 0, 0, 0, 0, 0, 30, 0}))
      << "VERIFY(10): BYTCHK 0, LBA 0, 30 blocks";
  EXPECT_EQ(Count(kScsiRead10), 0u) << "no data was asked for";

  EXPECT_EQ(Verify(32 * 4, 8 * 4).error, 30) << "a medium error is a read fault";
  EXPECT_EQ(drive.commands.back(), (std::vector<uint8_t>{0x2F, 0, 0, 0, 0, 32, 0, 0, 8, 0}));
  Why why = LastError();
  EXPECT_EQ(why.error, 30);
  EXPECT_EQ(why.opcode, kScsiVerify10);
  std::vector<uint8_t> sense = Sense(kSenseMediumError, 0x11, 0);
  sense[0] = 0xF0;
  sense[6] = 37;
  EXPECT_EQ(why.sense, sense) << "the drive's sense bytes, as it sent them";

  // A read over the bad block tells its own command; a good read after it tells none.
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 36 * 4, 8, &back), 30);
  EXPECT_EQ(LastError().opcode, kScsiRead10);
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 0);
  EXPECT_EQ(Verify(64 * 4, 4).error, 27) << "past the medium";
  EXPECT_TRUE(LastError().sense.empty()) << "a refusal of the driver's own carries no sense";
}

TEST_F(ModrvScsiDrive, ADriveThatDoesNotVerifyIsAskedOnceAndAnImageIsReadByTheDriver) {
  drive.verifies = false;
  StartDrive();
  EXPECT_EQ(Verify(0, 8).error, 22) << "an unknown command: the caller reads instead";
  EXPECT_EQ(Verify(0, 8).error, 22);
  EXPECT_EQ(Count(kScsiVerify10), 1u);
  EXPECT_EQ(LastError().error, 22);
  ModrvStop(false);
  ScsiSetTransport(nullptr);
  Start({"path=a.img,blocks=64,read-error=40"});
  EXPECT_EQ(Verify(0, 64 * 4).error, 30) << "the read faults hold for a verify";
  EXPECT_EQ(Verify(0, 40 * 4).error, 0) << "the driver reads an image's run itself";
  EXPECT_EQ(Verify(40 * 4, 4).error, 30);
  EXPECT_EQ(Verify(64 * 4, 4).error, 27) << "past the medium";
}

struct DefectCase {
  const char* what;
  std::vector<uint8_t> primary;  // the drive's header for each list, empty: refused
  std::vector<uint8_t> grown;
  std::vector<uint8_t> reply;    // bytes 6-15 of request 19's reply
};

// READ DEFECT DATA(10) asks each list's header alone; the count is the list length over the
// descriptor length of the format the drive answered in.
TEST_F(ModrvScsiDrive, DefectCountsComeFromTheHeadersOfBothLists) {
  const DefectCase cases[] = {
      {"short block descriptors (4 bytes): 40 and 48 bytes",
       {0, 0x10, 0, 40}, {0, 0x08, 0, 48}, {1, 3, 10, 0, 0, 0, 12, 0, 0, 0}},
      {"physical sector format (8 bytes) answered for the short block asked",
       {0, 0x15, 0x1F, 0xF8}, {0, 0x0D, 0, 0}, {1, 3, 0xFF, 3, 0, 0, 0, 0, 0, 0}},
      {"the grown list refused", {0, 0x10, 0, 4}, {}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"PLISTV clear: the list was not given", {0, 0x00, 0, 8}, {0, 0x08, 0, 4}, {1, 2, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"a vendor format: no count", {0, 0x16, 0, 8}, {}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const DefectCase& c : cases) {
    drive = TestDrive{};
    drive.primaryHeader = c.primary;
    drive.grownHeader = c.grown;
    StartDrive();
    Reply reply = Receive(kDriveD, 19, 16);
    ASSERT_EQ(reply.error, 0) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(reply.bytes.begin() + 6, reply.bytes.begin() + 16), c.reply) << c.what;
    std::vector<std::vector<uint8_t>> asked;
    for (const std::vector<uint8_t>& cdb : drive.commands) {
      if (cdb[0] == kScsiReadDefectData10) asked.push_back(cdb);
    }
    EXPECT_EQ(asked, (std::vector<std::vector<uint8_t>>{{0x37, 0, 0x10, 0, 0, 0, 0, 0, 4, 0},
                                                        {0x37, 0, 0x08, 0, 0, 0, 0, 0, 4, 0}}))
        << c.what << ": REQ_PLIST, then REQ_GLIST, short block format, 4 bytes";
    ModrvStop(false);
  }
  ScsiSetTransport(nullptr);
  Start({"path=a.img,blocks=64"});
  EXPECT_EQ(Receive(kDriveD, 19, 16).bytes[6], 0) << "an image is no drive: nothing to ask";
}
}  // namespace

namespace {
// What a drive is served as at start, by its INQUIRY type and its medium's size: only a disk
// or an optical memory device, and only a medium whose count the medium info can carry and
// whose sectors the requests can address (blocks= serves a part of a larger one).
TEST_F(ModrvScsiDrive, OnlyADiskOrOpticalDriveWithAnAddressableMediumIsServed) {
  struct Case {
    const char* what;
    uint8_t type;
    uint64_t blocks;
    uint32_t blockLength;
    const char* keys;
    const char* refusal;  // nullptr: served, with `served` blocks
    uint32_t served;
  };
  const Case cases[] = {
      {"optical memory", kScsiTypeOptical, 64, 2048, "", nullptr, 64},
      {"removable direct access", kScsiTypeDisk, 64, 2048, "", nullptr, 64},
      {"simplified direct access (USB bridges)", 0x0E, 64, 2048, "", nullptr, 64},
      {"CD-ROM", kScsiTypeCdRom, 64, 2048, "",
       "/dev/null is a CD-ROM drive (SCSI device type 5), not a direct-access or optical memory device", 0},
      {"CD-ROM with fixed=1", kScsiTypeCdRom, 64, 2048, ",fixed=1", "is a CD-ROM drive (SCSI device type 5)", 0},
      {"tape", 1, 64, 2048, "", "/dev/null is a tape drive (SCSI device type 1)", 0},
      {"write-once", 4, 64, 2048, "", "is a write-once drive (SCSI device type 4)", 0},
      {"the last count the medium info carries", kScsiTypeOptical, 0xFFFFFFFE, 512, "", nullptr, 0xFFFFFFFE},
      {"all ones, which reads as unknown", kScsiTypeOptical, 0xFFFFFFFF, 512, "",
       "/dev/null: the medium has 4294967295 blocks of 512 bytes (2048 GiB), more than the formats can lay out", 0},
      {"3 TiB, told by READ CAPACITY(16)", kScsiTypeOptical, 6442450944, 512, "",
       "the medium has 6442450944 blocks of 512 bytes (3072 GiB)", 0},
      {"2 TiB of 2048-byte blocks and one more", kScsiTypeOptical, (uint64_t{1} << 30) + 1, 2048, "",
       "the medium has 1073741825 blocks of 2048 bytes", 0},
      {"3 TiB with blocks=", kScsiTypeOptical, 6442450944, 512, ",blocks=1000", nullptr, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive = scripted::TestDrive{};
    drive.type = c.type;
    drive.blocks = c.blocks;  // nothing is read or written: the medium needs no bytes
    drive.blockLength = c.blockLength;
    drive.data.clear();
    if (c.refusal != nullptr) {
      std::string error = StartRefused({std::string("path=/dev/null") + c.keys});
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      StartDrive(c.keys);
      EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), c.served);
    }
    ModrvStop(false);
  }
}

// blocks= given for a drive is the medium the unit serves: its medium info and the end of
// the block requests, though the drive has more.
TEST_F(ModrvScsiDrive, BlocksGivenLimitTheMediumToThem) {
  StartDrive(",blocks=32");
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 32u);
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 31 * 4, 4, &back), 0);
  EXPECT_EQ(ReadSectors(kDriveD, 32 * 4, 4, &back), 27) << "block 32 is past the medium served";
  EXPECT_EQ(WriteSectors(kDriveD, 32 * 4, Pattern(2048, 4)), 27);
  EXPECT_EQ(drive.data[32 * 2048], 0x5A);
}

// A READ the drive answers GOOD but short (a residual) left part of the buffer unfilled:
// the request fails rather than hand back bytes the drive never sent.
TEST_F(ModrvScsiDrive, AShortReadFailsTheRequest) {
  StartDrive();
  drive.readResidual = 512;
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 30);
  EXPECT_EQ(ReadSectors(kDriveD, 1, 1, &back), 30) << "also a sector inside a block, read whole";
  EXPECT_EQ(WriteSectors(kDriveD, 1, Pattern(512, 6)), 30) << "its block is not written back from a short read";
  EXPECT_EQ(drive.data[0], 0x5A);
  drive.readResidual = 0;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &back), 0);
}

// A medium too large to serve put in during the run is served as no medium, and the end of
// the run says why with its true size.
TEST_F(ModrvScsiDrive, AMediumTooLargePutInDuringTheRunIsNoMedium) {
  StartDrive();
  drive.changePending = true;
  drive.blocks = 6442450944;
  drive.blockLength = 512;
  drive.data.clear();
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0xFF);
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 1, &back), 21);
  std::string report = StopReport();
  EXPECT_NE(report.find("MO unit D: the medium has 6442450944 blocks of 512 bytes (3072 GiB)"), std::string::npos)
      << report;
  EXPECT_NE(report.find("served as no medium"), std::string::npos) << report;
}
}  // namespace
