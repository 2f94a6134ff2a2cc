// The driver transport on the real driver stand-in: reply-length negotiation, DOS errors as
// status codes, the identification reply, the driver check and the medium lock.
#include <string>

#include "formatter/core/heap.h"
#include "formatter/device/driver_io.h"
#include "formatter/device/requests.h"
#include "pc/modrv/requests.h"
#include "support/modrv_fixture.h"

namespace {
using DriverIo = ModrvTest;

// The transfer lengths DOS passed for receive request `code`, oldest first.
std::vector<uint16_t> ReceiveLengths(uint8_t drive, uint8_t code) {
  std::vector<uint16_t> lengths;
  for (const ModrvLogEntry& entry : ModrvUnitForDrive(drive)->log) {
    if (!entry.send && entry.code == code) lengths.push_back(entry.length);
  }
  return lengths;
}

struct NegotiationCase {
  uint16_t driverLength;
  uint16_t transferLength;
};

// The medium information request has the default length 16.
TEST_F(DriverIo, NegotiatedLengthIsNeverBelowTheDefault) {
  const NegotiationCase cases[] = {
      {0, 16}, {10, 16}, {16, 16}, {17, 17}, {300, 300}, {0x7FFF, 0x7FFF}, {0x8000, 16}, {0xFFFF, 16},
  };
  for (const NegotiationCase& c : cases) {
    Start({"path=a.img,block=1024,blocks=777,type=4,reply-length=7:" + std::to_string(c.driverLength)});
    uint16_t type = 0;
    uint32_t blocks = 0, length = 0;
    ASSERT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0) << c.driverLength;
    EXPECT_EQ(ReceiveLengths(kDriveD, 0), std::vector<uint16_t>{256}) << c.driverLength;
    EXPECT_EQ(ReceiveLengths(kDriveD, 7), std::vector<uint16_t>{c.transferLength}) << c.driverLength;
    EXPECT_EQ(type, 4);
    EXPECT_EQ(blocks, 777u);
    EXPECT_EQ(length, 1024u);
    ModrvStop(false);
  }
}

TEST_F(DriverIo, FailedLengthRequestIsReturnedAndNothingIsAsked) {
  Start({"path=a.img,blocks=64,dos-error=r0:5"});
  uint16_t type = 0x1234;
  uint32_t blocks = 0, length = 0;
  EXPECT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0xF402);
  EXPECT_TRUE(ReceiveLengths(kDriveD, 7).empty());
  EXPECT_EQ(type, 0x1234);
}

// A driver that asks for more than the default gets its buffer from the heap; when the
// heap cannot give it nothing is sent, and every buffer goes back on every path.
TEST_F(DriverIo, BiggerReplyBufferComesFromTheHeap) {
  Start({"path=a.img,blocks=64,reply-length=7:200", "path=b.img,blocks=64,reply-length=7:200,dos-error=r7:31"});
  uint16_t type = 0;
  uint32_t blocks = 0, length = 0;
  size_t inUse = HeapBlocksInUse();
  HeapSetFault(1, false);
  EXPECT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0xF001);
  EXPECT_TRUE(ReceiveLengths(kDriveD, 7).empty());
  EXPECT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0);
  EXPECT_EQ(HeapBlocksInUse(), inUse);
  EXPECT_EQ(GetMediumInfo(kDriveE, &type, &blocks, &length), 0xFFFF);
  EXPECT_EQ(HeapBlocksInUse(), inUse);
  // The default length needs no heap.
  ModrvUnitForDrive(kDriveD)->faults.replyLengths.clear();
  HeapSetFault(1, true);
  EXPECT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0);
  HeapSetFault(0, false);
}

struct ErrorCase {
  uint16_t dosError;
  uint16_t status;
};

TEST_F(DriverIo, DosErrorsBecomeStatusCodes) {
  const ErrorCase cases[] = {{1, 0xF401}, {5, 0xF402}, {6, 0xF403}, {13, 0xF404},
                             {21, 0xFFFF}, {30, 0xFFFF}, {31, 0xFFFF}};
  for (const ErrorCase& c : cases) {
    std::string e = std::to_string(c.dosError);
    Start({"path=a.img,blocks=64,dos-error=r7:" + e + ",dos-error=s2:" + e});
    uint16_t type = 0;
    uint32_t blocks = 0, length = 0;
    EXPECT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), c.status) << "DOS error " << e;
    EXPECT_EQ(StartFormatUnit(kDriveD), c.status) << "DOS error " << e;
    ModrvStop(false);
  }
}

TEST_F(DriverIo, DriveWithoutDriverFailsWithInvalidFunction) {
  Start({"path=a.img,blocks=64"});
  uint8_t reply[22];
  EXPECT_EQ(ProbeDriver(kDriveE, reply), 0xF401);
  EXPECT_EQ(NotifyMediumChanged(kDriveE), 0xF401);
  EXPECT_EQ(ProbeDriver(kDriveD, reply), 0);
}

struct IdentCase {
  const char* ident;
  uint16_t type;
};

TEST_F(DriverIo, IdentificationTypeIsTheTwoDigitsAfterMOD0OrMOD5) {
  const IdentCase cases[] = {{"MOD01", 1},      {"MOD02", 2},      {"MOD04", 4},     {"MOD54", 54},
                             {"MOD50", 50},     {"MOD59", 59},     {"MOD1", 0xFFFF}, {"MOD11", 0xFFFF},
                             {"MOD91", 0xFFFF}, {"MOX01", 0xFFFF}, {"mod01", 0xFFFF},
                             // Cut short: the NUL after "MOD5" is no digit.
                             {"MOD5", 0xFFFF},  {"MOD0", 0xFFFF},  {"MOD5:", 0xFFFF}};
  for (const IdentCase& c : cases) {
    Start({std::string("path=a.img,blocks=64,version=2.5,ident=") + c.ident});
    uint8_t block[32];
    uint16_t type = 0;
    ASSERT_EQ(GetDriverIdent(kDriveD, block, &type), 0) << c.ident;
    EXPECT_EQ(type, c.type) << c.ident;
    // The block comes whole whatever the type: the driver's name and its version 2.50.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 17), "KORVANE MO DRIVER") << c.ident;
    EXPECT_EQ(block[22], 2) << c.ident;
    EXPECT_EQ(block[23], 50) << c.ident;
    ModrvStop(false);
  }
}

TEST_F(DriverIo, IdentificationFailureLeavesNoType) {
  Start({"path=a.img,blocks=64,dos-error=r1:13"});
  uint8_t block[32];
  uint16_t type = 1;
  EXPECT_EQ(GetDriverIdent(kDriveD, block, &type), 0xF404);
  EXPECT_EQ(type, 0xFFFF);
}

TEST_F(DriverIo, FindDriverLooksAtDriveNumbersZeroTo25) {
  Start({"path=y.img,blocks=64,letters=Y"});
  EXPECT_EQ(FindDriver(), 0);
  ModrvStop(false);

  // Z: is drive 26, beyond the drive numbers asked. The host gives no unit Z: for that
  // reason, so the unit is moved there as a DOS whose driver took Z: would have it.
  Start({"path=z.img,blocks=64,letters=Y"});
  ModrvUnit* unit = ModrvUnitForDrive(25);
  DosUnregisterBlockDriver(25);
  ASSERT_TRUE(DosRegisterBlockDriver(26, ModrvDriver(), unit));
  EXPECT_EQ(FindDriver(), 0xFFFF);

  // Started from Z:, the default drive (0) is that unit, and only drive 0 answers.
  DosSetBootDrive(26);
  EXPECT_EQ(FindDriver(), 0);
  DosUnregisterBlockDriver(26);
  ModrvStop(false);

  ModrvSetNoDriver();
  Start({});
  EXPECT_EQ(FindDriver(), 0xFFFF);
}

TEST_F(DriverIo, FindDriverSkipsDrivesWhoseProbeFails) {
  Start({"path=d.img,blocks=64,dos-error=r3:31", "path=e.img,blocks=64"});
  EXPECT_EQ(FindDriver(), 0);
  EXPECT_EQ(ReceiveLengths(kDriveE, 3).size(), 1u);
  ModrvStop(false);
  Start({"path=d.img,blocks=64,dos-error=r3:31"});
  EXPECT_EQ(FindDriver(), 0xFFFF);
}

TEST_F(DriverIo, LockMediumHandsBackTheLockCount) {
  Start({"path=a.img,blocks=64,letters=D-E"});
  uint8_t count = 0xEE;
  LockMedium(kDriveD, kLockMedium, &count);
  EXPECT_EQ(count, 1);
  LockMedium(kDriveE, kQueryLock, &count);  // the unit's count, whichever letter asks
  EXPECT_EQ(count, 1);
  LockMedium(kDriveD, kUnlockMedium, &count);
  EXPECT_EQ(count, 0);
  LockMedium(kDriveD, kUnlockMedium, &count);  // refused by DOS; the count is still handed back
  EXPECT_EQ(count, 0);
}
}  // namespace
