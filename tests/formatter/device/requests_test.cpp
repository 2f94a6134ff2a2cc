// The request set on the real driver stand-in and real image files: block transfers land at
// the byte offsets their blocks name, and the reply fields reach the caller.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "formatter/device/driver_io.h"
#include "formatter/device/requests.h"
#include "support/modrv_fixture.h"

namespace {
using DeviceRequests = ModrvTest;

// The loop runs through the unit's whole log and lets each later match replace the earlier one, so
// the result is the latest request with this direction and code, or null when there was none. It
// points at the log's own entry, so read it before sending more requests or stopping the unit.
const ModrvLogEntry* LastRequest(uint8_t drive, bool send, uint8_t code) {
  const ModrvLogEntry* found = nullptr;
  for (const ModrvLogEntry& entry : ModrvUnitForDrive(drive)->log) {
    if (entry.send == send && entry.code == code) found = &entry;
  }
  return found;
}

// The sector and count are what the driver must be given, in units of 512 bytes. With 2048-byte
// blocks each block is four sectors, so block 100 becomes sector 400 and 8 blocks become 32
// sectors.
struct TransferCase {
  uint32_t blockLength;
  uint32_t sector;
  uint16_t count;
};

// Block 100, 8 blocks: the driver is asked for sectors of 512 bytes.
TEST_F(DeviceRequests, BlocksAreSentAsSectorsAndLandAtTheirOffset) {
  const TransferCase cases[] = {{512, 100, 8}, {1024, 200, 16}, {2048, 400, 32}};
  for (const TransferCase& c : cases) {
    // Each block length gets an image of its own, so data from an earlier pass cannot disturb the
    // checks for zeros around the blocks.
    std::string image = "m" + std::to_string(c.blockLength) + ".img";
    Start({"path=" + image + ",blocks=200,block=" + std::to_string(c.blockLength)});
    size_t bytes = 8 * size_t{c.blockLength};
    std::vector<uint8_t> data = Pattern(bytes, static_cast<uint8_t>(c.blockLength >> 9));
    uint16_t transferred = 0;
    ASSERT_EQ(WriteBlocks(kDriveD, 100, 8, data.data(), c.blockLength, &transferred), 0);
    // The count that comes back is the length of the request packet, 12 bytes as the log shows
    // below, and not the 4096 to 16384 bytes of data.
    EXPECT_EQ(transferred, 12);
    const ModrvLogEntry* write = LastRequest(kDriveD, true, 5);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->length, 12);
    EXPECT_EQ(write->sector, c.sector);
    EXPECT_EQ(write->count, c.count);

    // On the image: the blocks at 100 x block length, nothing before or after them.
    off_t at = off_t{100} * c.blockLength;
    EXPECT_EQ(FileBytes(Path(image), at, bytes), data) << c.blockLength;
    // The 512 bytes on either side must still be zero, which catches a start or a length that is
    // off by a sector. With 1024-byte blocks the data covers bytes 102400 to 110591, so these
    // checks read from 101888 and from 110592.
    EXPECT_EQ(FileBytes(Path(image), at - 512, 512), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(FileBytes(Path(image), at + off_t(bytes), 512), std::vector<uint8_t>(512, 0));

    // The buffer starts as zeros, so the comparison can only succeed if the read really delivered
    // the data.
    std::vector<uint8_t> back(bytes, 0);
    ASSERT_EQ(ReadBlocks(kDriveD, 100, 8, back.data(), c.blockLength, &transferred), 0);
    EXPECT_EQ(back, data) << c.blockLength;
    EXPECT_EQ(transferred, 12);
    const ModrvLogEntry* read = LastRequest(kDriveD, false, 10);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->sector, c.sector);
    EXPECT_EQ(read->count, c.count);
    ModrvStop(false);
  }
}

// A driver that wants a bigger reply buffer for reads still finds the packet at its start.
TEST_F(DeviceRequests, ReadPacketFillsTheStartOfANegotiatedBuffer) {
  // The spec makes the driver want 600 bytes for request code 10, the block read, in place of the
  // usual 12.
  Start({"path=a.img,blocks=64,block=2048,reply-length=10:600"});
  std::vector<uint8_t> data = Pattern(2 * 2048, 9);
  uint16_t transferred = 0;
  ASSERT_EQ(WriteBlocks(kDriveD, 30, 2, data.data(), 2048, &transferred), 0);
  std::vector<uint8_t> back(data.size(), 0);
  ASSERT_EQ(ReadBlocks(kDriveD, 30, 2, back.data(), 2048, &transferred), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(LastRequest(kDriveD, false, 10)->length, 600);
  // Block 30 at four sectors a block is sector 120: the larger buffer must not change the address
  // in the packet.
  EXPECT_EQ(LastRequest(kDriveD, false, 10)->sector, 120u);
}

TEST_F(DeviceRequests, TransferFailuresComeBackAsStatus) {
  Start({"path=a.img,blocks=64,block=2048,read-error=10,write-error=20", "path=b.img,blocks=64,wp",
         "path=c.img,blocks=64,not-ready"});
  std::vector<uint8_t> data(2048, 0x5A);
  // The odd starting value shows that a failed transfer sets the count to 0 itself, and does not
  // just leave it alone.
  uint16_t transferred = 0xEEEE;
  EXPECT_EQ(ReadBlocks(kDriveD, 10, 1, data.data(), 2048, &transferred), 0xFFFF);
  EXPECT_EQ(transferred, 0);
  EXPECT_EQ(WriteBlocks(kDriveD, 20, 1, data.data(), 2048, &transferred), 0xFFFF);
  // The error set for writing block 20 does not affect reading it, so the two directions fail
  // independently.
  EXPECT_EQ(ReadBlocks(kDriveD, 20, 1, data.data(), 2048, &transferred), 0);
  EXPECT_EQ(WriteBlocks(kDriveE, 0, 1, data.data(), 2048, &transferred), 0xFFFF);
  EXPECT_EQ(ReadBlocks(kDriveF, 0, 1, data.data(), 2048, &transferred), 0xFFFF);
  // Past the end of the medium: blocks 63 and 64 of 64.
  std::vector<uint8_t> two(2 * 2048);
  // Blocks are numbered 0 to 63, so two blocks from 62 just fit; the same transfer one block later
  // is the first to cross the end.
  EXPECT_EQ(ReadBlocks(kDriveD, 62, 2, two.data(), 2048, &transferred), 0);
  EXPECT_EQ(ReadBlocks(kDriveD, 63, 2, two.data(), 2048, &transferred), 0xFFFF);
}

// The packet's sector count has 16 bits: a transfer of more sectors is refused before
// anything reaches the driver, rather than sent cut short and reported as done.
TEST_F(DeviceRequests, TransferBeyondSixteenBitSectorCountIsRefusedUnsent) {
  // The medium has room for 16384 blocks, so the refusal of that case can only come from the
  // sector count.
  Start({"path=a.img,blocks=20000,block=2048"});
  struct Case {
    uint16_t blocks;
    bool fits;
  };
  // At four sectors a block, 16383 blocks make 65532 sectors, the largest count that fits. 16384
  // blocks make 65536, which would be cut to 0 in 16 bits, and 65535 blocks make 262140, which
  // would be cut to a believable 65532.
  const Case cases[] = {{16383, true}, {16384, false}, {32768, false}, {65535, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data(size_t{c.blocks} * 2048, 0x3C);
    // Taken before both the write and the read, so the comparison at the end of the pass covers
    // the two refusals together.
    size_t before = ModrvUnitForDrive(kDriveD)->log.size();
    uint16_t transferred = 0xEEEE;
    uint16_t status = WriteBlocks(kDriveD, 0, c.blocks, data.data(), 2048, &transferred);
    if (c.fits) {
      EXPECT_EQ(status, 0) << c.blocks;
      EXPECT_EQ(LastRequest(kDriveD, true, 5)->count, 65532);
      EXPECT_EQ(ReadBlocks(kDriveD, 0, c.blocks, data.data(), 2048, &transferred), 0);
      continue;
    }
    EXPECT_EQ(status, 0xF404) << c.blocks;
    EXPECT_EQ(transferred, 0) << c.blocks;
    transferred = 0xEEEE;
    EXPECT_EQ(ReadBlocks(kDriveD, 0, c.blocks, data.data(), 2048, &transferred), 0xF404) << c.blocks;
    EXPECT_EQ(transferred, 0) << c.blocks;
    EXPECT_EQ(ModrvUnitForDrive(kDriveD)->log.size(), before) << c.blocks << " blocks reached the driver";
  }
  // Nothing of the refused writes landed on the medium: only the first 16383 blocks hold data.
  EXPECT_EQ(FileBytes(Path("a.img"), off_t{16383} * 2048, 2048), std::vector<uint8_t>(2048, 0));
}

TEST_F(DeviceRequests, UnitInformationAndAddress) {
  Start({"path=a.img,blocks=64,ha=1,id=3,unit-flag=0x42", "path=b.img,blocks=64,kind=ide,pos=2",
         "path=c.img,blocks=64,kind=slot,slot=7"});
  uint8_t info[20] = {};
  ASSERT_EQ(GetUnitInfo(kDriveD, info), 0);
  EXPECT_EQ(info[4], 0x42);

  struct Case {
    uint8_t drive;
    uint8_t hostAdapter, target, slot;
  };
  // An IDE position comes back as the target and a slot number as the slot; the fields that do not
  // apply to the kind of unit are 0.
  const Case cases[] = {{kDriveD, 1, 3, 0}, {kDriveE, 0, 2, 0}, {kDriveF, 0, 0, 7}};
  for (const Case& c : cases) {
    // Filled with a value no case expects, so a field that should be 0 passes only if the request
    // wrote it.
    uint8_t hostAdapter = 0xEE, target = 0xEE, slot = 0xEE;
    ASSERT_EQ(GetUnitAddress(c.drive, &hostAdapter, &target, &slot), 0);
    EXPECT_EQ(hostAdapter, c.hostAdapter) << int(c.drive);
    EXPECT_EQ(target, c.target) << int(c.drive);
    EXPECT_EQ(slot, c.slot) << int(c.drive);
  }
  uint8_t hostAdapter = 0, target = 0, slot = 0;
  // None of the three units stands behind drive number 7, and the caller gets 0xF401 instead of
  // the 0xFFFF seen for failed transfers.
  EXPECT_EQ(GetUnitAddress(7, &hostAdapter, &target, &slot), 0xF401);
}

TEST_F(DeviceRequests, MediumInformation) {
  Start({"path=a.img,blocks=5000,block=512,type=0x84", "path=b.img,blocks=64,wp"});
  uint16_t type = 0;
  uint32_t blocks = 0, length = 0;
  ASSERT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0);
  EXPECT_EQ(type, 0x84);
  EXPECT_EQ(blocks, 5000u);
  EXPECT_EQ(length, 512u);
  ASSERT_EQ(GetMediumInfo(kDriveE, &type, &blocks, &length), 0);
  // Write protection shows as the top bit of the type, so 0x8001 is type 1 on a protected medium.
  // Code that compares types has to allow for that bit.
  EXPECT_EQ(type, 0x8001);
  EXPECT_EQ(length, 2048u);
}

TEST_F(DeviceRequests, UnitIdentificationCarriesTheNameFromByte3) {
  Start({"path=a.img,blocks=64,name=KORVANE MO-640 INTERNAL"});
  uint8_t ident[55];
  ASSERT_EQ(GetUnitIdent(kDriveD, ident), 0);
  // The buffer was never initialised, so the zero that ends the name must come from the request
  // too.
  EXPECT_STREQ(reinterpret_cast<char*>(ident + 3), "KORVANE MO-640 INTERNAL");
}

TEST_F(DeviceRequests, MediumChangedNoticeReachesTheUnit) {
  Start({"path=a.img,blocks=64"});
  ASSERT_EQ(NotifyMediumChanged(kDriveD), 0);
  EXPECT_EQ(ModrvUnitForDrive(kDriveD)->mediumChanges, 1u);
  EXPECT_EQ(LastRequest(kDriveD, true, 0)->length, 10);
}

// The state poll asks with 256 bytes and no length request of its own.
TEST_F(DeviceRequests, FormatStateIsPolledWithoutNegotiation) {
  Start({"path=a.img,blocks=64,format-seconds=0,format-state=7"});
  ASSERT_EQ(StartFormatUnit(kDriveD), 0);
  EXPECT_EQ(LastRequest(kDriveD, true, 2)->length, 10);
  // Measured after the start request, so the loop below sees only what the polls sent. A separate
  // length request would appear there under another code or length and fail the test.
  size_t before = ModrvUnitForDrive(kDriveD)->log.size();
  uint8_t state = 0;
  // State 0 means the format is still running, and any other value ends the loop. The assertion
  // inside leaves the test when a poll fails, so a failing driver cannot keep it looping.
  do {
    ASSERT_EQ(GetFormatStatus(kDriveD, &state), 0);
  } while (state == 0);
  EXPECT_EQ(state, 7);
  const auto& log = ModrvUnitForDrive(kDriveD)->log;
  for (size_t i = before; i < log.size(); ++i) {
    EXPECT_EQ(log[i].code, 9);
    EXPECT_EQ(log[i].length, 256);
  }
}
}  // namespace
