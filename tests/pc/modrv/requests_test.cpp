// The MO driver's requests through the DOS IOCTL calls, byte by byte against the packets
// and replies a caller relies on, on real sparse image files.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "pc/bytes/signature_table.h"
#include "support/host_tools.h"
#include "support/modrv_fixture.h"

namespace {

using ModrvRequests = ModrvTest;

// Request 0 is a query about another request: the fourth argument of Receive is the code asked
// about, and the answer gives the size of that request's reply. Callers can size a buffer from it,
// as SignatureTable does further down.
TEST_F(ModrvRequests, ReplyLengthsAreWhatEachReplyNeeds) {
  Start({"path=a.img,blocks=64"});
  struct Case {
    uint8_t code;
    uint16_t length;
  };
  const Case cases[] = {{0, 3}, {1, 38}, {3, 28}, {4, 26}, {7, 16}, {9, 7}, {10, 12}, {17, 61}};
  for (const Case& c : cases) {
    Reply reply = Receive(kDriveD, 0, 256, c.code);
    ASSERT_EQ(reply.error, 0) << "request " << int(c.code);
    // The length asked for is a little-endian word at offset 1. It is separate from the length of
    // this reply, which stays 3 whatever code is asked about.
    EXPECT_EQ(ReadLe16(&reply.bytes[1]), c.length) << "request " << int(c.code);
    EXPECT_EQ(reply.length, 3) << "request " << int(c.code);
  }
  // An unknown code has to fail both ways, when its length is asked for and when it is issued
  // itself.
  for (uint8_t unknown : {2, 5, 8, 11, 255}) {
    EXPECT_EQ(Receive(kDriveD, 0, 256, unknown).error, 1) << "request " << int(unknown);
    EXPECT_EQ(Receive(kDriveD, unknown).error, 1) << "request " << int(unknown);
  }
  // Codes 1 and 9 are known as receive requests, yet sending them fails: the two directions have
  // separate sets of codes.
  EXPECT_EQ(Send(kDriveD, 1), 1);
  EXPECT_EQ(Send(kDriveD, 9), 1);
}

TEST_F(ModrvRequests, IdentificationGivesMODTheKindDigitsAndTheVersion) {
  Start({"path=s.img,blocks=64", "path=i.img,blocks=64,kind=ide", "path=l.img,blocks=64,kind=slot",
         "path=o.img,blocks=64,version=1.22", "path=x.img,blocks=64,ident=MOD54"});
  struct Case {
    uint8_t drive;
    const char* start;
    uint8_t major;
    uint8_t minor;
  };
  // Units take letters in the order they are given to Start, so the fourth and fifth are drives 7
  // and 8, G: and H:. The minor version is a plain binary number, 22 for version=1.22 and not
  // 0x22. An ident= text replaces the name but leaves the default version 1.50.
  const Case cases[] = {{kDriveD, "MOD01", 1, 50}, {kDriveE, "MOD02", 1, 50}, {kDriveF, "MOD04", 1, 50},
                        {7, "MOD01", 1, 22},       {8, "MOD54", 1, 50}};
  for (const Case& c : cases) {
    Reply reply = Receive(c.drive, 1, 38);
    ASSERT_EQ(reply.error, 0) << c.start;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.bytes.data()), 5), c.start);
    EXPECT_EQ(reply.length, 38);
    EXPECT_EQ(reply.bytes[28], c.major) << c.start;  // identification block bytes 22 and 23
    EXPECT_EQ(reply.bytes[29], c.minor) << c.start;
    EXPECT_EQ(reply.bytes[38], 0xEE) << "nothing written past the reply";
  }
}

TEST_F(ModrvRequests, UnitInformationCarriesAdapterTargetUnitByteAndSlot) {
  Start({"path=a.img,blocks=64,ha=1,id=3", "path=b.img,blocks=64,kind=ide,pos=2,unit-flag=0x41",
         "path=c.img,blocks=64,kind=slot,slot=7"});
  struct Case {
    uint8_t drive;
    uint8_t kind, adapter, target, unitByte, slot;
  };
  // A value that does not apply to a kind is 0: the ide unit reports its pos= as the target with
  // adapter 0, and the slot unit has only its slot. The unit byte is 0x01 unless unit-flag=
  // replaces it whole.
  const Case cases[] = {{kDriveD, 1, 1, 3, 0x01, 0}, {kDriveE, 2, 0, 2, 0x41, 0}, {kDriveF, 4, 0, 0, 0x01, 7}};
  for (const Case& c : cases) {
    Reply reply = Receive(c.drive, 4, 26);
    ASSERT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 26);
    // The data follows a 6-byte header, so info[19] is reply byte 25, the last of the 26.
    const uint8_t* info = &reply.bytes[6];
    EXPECT_EQ(info[0], c.kind) << "drive " << int(c.drive);
    EXPECT_EQ(info[1], c.adapter) << "drive " << int(c.drive);
    EXPECT_EQ(info[2], c.target) << "drive " << int(c.drive);
    EXPECT_EQ(info[4], c.unitByte) << "drive " << int(c.drive);
    EXPECT_EQ(info[19], c.slot) << "drive " << int(c.drive);
  }
}

TEST_F(ModrvRequests, MediumInformationGivesTypeBlockCountAndLength) {
  Start({"path=a.img,block=1024,blocks=3000,type=0x81", "path=b.img,blocks=77,wp"});
  Reply reply = Receive(kDriveD, 7, 16);
  ASSERT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 16);
  EXPECT_EQ(ReadLe16(&reply.bytes[6]), 0x81);
  EXPECT_EQ(ReadLe32(&reply.bytes[8]), 3000u);
  EXPECT_EQ(ReadLe32(&reply.bytes[12]), 1024u);
  reply = Receive(kDriveE, 7, 16);
  ASSERT_EQ(reply.error, 0);
  // This unit has no type= and no block=, so the defaults show here: type 0x0001 with 0x8000 added
  // for wp gives 0x8001, and the block length is 2048.
  EXPECT_EQ(ReadLe16(&reply.bytes[6]), 0x8001) << "write protection is bit 15 of the type";
  EXPECT_EQ(ReadLe32(&reply.bytes[8]), 77u);
  EXPECT_EQ(ReadLe32(&reply.bytes[12]), 2048u);
}

TEST_F(ModrvRequests, UnitIdentificationHoldsTheNameFromOffsetThree) {
  Start({"path=a.img,blocks=64,name=KORVANE MO 640 WITH A NAME LONGER THAN 24", "path=b.img,blocks=64"});
  Reply reply = Receive(kDriveD, 17, 61);
  ASSERT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 61);
  // The name starts at data offset 3, which is reply byte 9 after the 6-byte header. That leaves
  // 52 of the 61 bytes, enough for these 41 characters and the terminating zero that the string
  // comparison needs.
  EXPECT_STREQ(reinterpret_cast<const char*>(&reply.bytes[9]), "KORVANE MO 640 WITH A NAME LONGER THAN 24");
  EXPECT_EQ(reply.bytes[61], 0xEE);
  reply = Receive(kDriveE, 17, 61);
  ASSERT_EQ(reply.error, 0);
  EXPECT_GT(std::strlen(reinterpret_cast<const char*>(&reply.bytes[9])), 0u) << "a unit has a name by default";
}

TEST_F(ModrvRequests, AReplyThatDoesNotFitTheTransferLengthFailsWithoutWritingPastIt) {
  Start({"path=a.img,blocks=64"});
  Reply reply = Receive(kDriveD, 1, 10);
  EXPECT_EQ(reply.error, 13);
  // The check starts at byte 10, the first one beyond the transfer length. What a failed request
  // leaves in the first 10 bytes is not fixed by this test.
  for (size_t i = 10; i < 64; ++i) ASSERT_EQ(reply.bytes[i], 0xEE) << "byte " << i;
  // The length query is bound by the same rule: its own reply needs 3 bytes and only 2 are
  // offered.
  EXPECT_EQ(Receive(kDriveD, 0, 2, 7).error, 13);
}

TEST_F(ModrvRequests, ProbeAnswersOnEveryLetterAndDriveZeroIsTheBootDrive) {
  Start({"path=a.img,blocks=64,letters=D-E"});
  EXPECT_EQ(Receive(kDriveD, 3, 28).error, 0);
  EXPECT_EQ(Receive(kDriveE, 3, 28).error, 0);
  EXPECT_EQ(Receive(kDriveF, 3, 28).error, 1) << "no driver serves F:";
  EXPECT_EQ(Receive(0, 3, 28).error, 1) << "the boot drive C: is not an MO drive";
  DosSetBootDrive(kDriveE);
  EXPECT_EQ(Receive(0, 3, 28).error, 0) << "drive 0 is the default drive, the boot drive E:";
}

// Blocks of every length are addressed in 512-byte sectors: block b is sector b x f.
TEST_F(ModrvRequests, BlocksAreReadAndWrittenAtTheirByteOffsets) {
  Start({"path=a.img,block=2048,blocks=1000", "path=b.img,block=1024,blocks=1000", "path=c.img,block=512,blocks=1000"});
  struct Case {
    uint8_t drive;
    const char* file;
    uint32_t blockLength;
  };
  const Case cases[] = {{kDriveD, "a.img", 2048}, {kDriveE, "b.img", 1024}, {kDriveF, "c.img", 512}};
  for (const Case& c : cases) {
    // f is the number of sectors in a block: 4, 2 and 1 for the three images. Block 100 is
    // therefore sector 400, 200 and 100.
    uint32_t f = c.blockLength / 512;
    // The second argument differs for each image (8, 4 and 2), so data that ended up in another
    // unit's file would not match.
    std::vector<uint8_t> data = Pattern(8 * c.blockLength, static_cast<uint8_t>(c.blockLength >> 8));
    ASSERT_EQ(WriteSectors(c.drive, 100 * f, data), 0) << c.file;
    const ModrvLogEntry& sent = ModrvUnitForDrive(c.drive)->log.back();
    EXPECT_EQ(sent.sector, 100 * f);
    EXPECT_EQ(sent.count, 8 * f);

    // The two extra bytes are one on either side of the data. With 2048-byte blocks the read
    // starts at byte 204799, one before block 100, and takes 16386 bytes.
    std::vector<uint8_t> onDisk(data.size() + 2);
    int fd = open(Path(c.file).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pread(fd, onDisk.data(), onDisk.size(), off_t{100} * c.blockLength - 1), ssize_t(onDisk.size()));
    close(fd);
    EXPECT_EQ(onDisk.front(), 0) << "the byte before block 100 is untouched";
    EXPECT_EQ(onDisk.back(), 0) << "the byte after block 107 is untouched";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), onDisk.begin() + 1)) << c.file;

    std::vector<uint8_t> back;
    ASSERT_EQ(ReadSectors(c.drive, 100 * f, static_cast<uint16_t>(8 * f), &back), 0);
    EXPECT_EQ(back, data) << c.file;
  }
}

TEST_F(ModrvRequests, BadBlockTransfersFail) {
  Start({"path=a.img,block=2048,blocks=100"});
  std::vector<uint8_t> data;
  // 100 blocks of 2048 bytes are 400 sectors, numbered 0 to 399.
  EXPECT_EQ(ReadSectors(kDriveD, 399, 1, &data), 0) << "the last sector of the medium";
  EXPECT_EQ(ReadSectors(kDriveD, 399, 2, &data), 27) << "past the end: sector not found";
  // In 32 bits, 0xFFFFFFFF + 2 is 1, which would pass a plain check of the end against 400. The
  // range check must not overflow.
  EXPECT_EQ(ReadSectors(kDriveD, 0xFFFFFFFF, 2, &data), 27) << "no wrap-around";
  EXPECT_EQ(WriteSectors(kDriveD, 400, Pattern(512, 1)), 27);

  uint8_t small[512];
  EXPECT_EQ(Transfer(false, kDriveD, 0, 2, small, sizeof small), 13) << "a buffer smaller than the sectors";
  // The packet holds the request code in byte 0, the sector count from byte 6 and the far address
  // in the last four bytes, here 1200:0000.
  uint8_t packet[12] = {10};
  packet[6] = 1;  // one sector into a far address nobody gave out
  packet[11] = 0x12;
  uint16_t length = 12;
  EXPECT_EQ(DosIoctlReceive(kDriveD, packet, &length), 13);
  // Code 5 is a write when sent, though as a receive request it is unknown. The rest of the packet
  // is the same as for the read.
  packet[0] = 5;
  EXPECT_EQ(DosIoctlSend(kDriveD, packet, &length), 13) << "a write into a far address nobody gave out";
  length = 10;
  EXPECT_EQ(DosIoctlSend(kDriveD, packet, &length), 13) << "a write packet is 12 bytes";
}

TEST_F(ModrvRequests, TheLockCountBelongsToTheUnit) {
  Start({"path=a.img,blocks=64,letters=D-E"});
  uint16_t error = 0;
  // Function 2 asks for the count, 0 locks and 1 unlocks, and each returns the count that results.
  // The calls below take it through 0, 1, 2, 2, 1, 0, and locks made through one letter can be
  // released through the other.
  EXPECT_EQ(LockCall(kDriveD, 2, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(LockCall(kDriveD, 0), 1);
  EXPECT_EQ(LockCall(kDriveE, 0), 2) << "E: is the same unit";
  EXPECT_EQ(LockCall(kDriveD, 2), 2);
  EXPECT_EQ(LockCall(kDriveE, 1), 1);
  EXPECT_EQ(LockCall(kDriveD, 1), 0);
  EXPECT_EQ(LockCall(kDriveD, 1, &error), 0);
  EXPECT_EQ(error, 0xB0) << "unlocking a medium that is not locked";
  LockCall(kDriveD, 7, &error);
  EXPECT_EQ(error, 1);
  LockCall(kDriveF, 0, &error);
  EXPECT_EQ(error, 1) << "no driver serves F:";
}

TEST_F(ModrvRequests, MediumChangedNoticesAreCounted) {
  Start({"path=a.img,blocks=64"});
  uint16_t length = 10;
  uint8_t packet[10] = {0};
  ASSERT_EQ(DosIoctlSend(kDriveD, packet, &length), 0);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(Send(kDriveD, 0), 0);
  // One notice came from the raw packet and one from the helper. They add up, so this is a count
  // and not a flag.
  EXPECT_EQ(ModrvUnitForDrive(kDriveD)->mediumChanges, 2u);
}

}  // namespace

namespace {
using R = SignatureTableRecord;

// Receive request 32, the stand-in's own, with a buffer of the length it asks for; the
// reply's data (from offset 6) is the table.
std::vector<uint8_t> SignatureTable(uint8_t drive, uint16_t* error) {
  uint16_t length = ReplyLength(drive, 32);
  std::vector<uint8_t> reply(length, 0xEE);
  // A zero length returns an empty table and leaves *error as it was. Callers therefore set it
  // beforehand to a value that their check would reject.
  if (length == 0) return reply;
  reply[0] = 32;
  *error = DosIoctlReceive(drive, reply.data(), &length);
  return std::vector<uint8_t>(reply.begin() + 6, reply.end());
}

// The text runs up to the first zero byte, so the field must be terminated within the table.
std::string TextAt(const std::vector<uint8_t>& table, size_t at) {
  return std::string(reinterpret_cast<const char*>(&table[at]));
}
}  // namespace

// The table of what libblkid finds: a swap area with its label and magic, a dos table with
// its entries; the length flag only where no block= was given and nothing told the length;
// a unit that is not ready has no medium to probe.
TEST_F(ModrvRequests, TheSignatureTableHoldsWhatLibblkidFinds) {
  if (!HaveTool("mkswap") || !HaveTool("sfdisk")) GTEST_SKIP() << "mkswap or sfdisk is not installed";
  const std::string swap = Path("swap.img"), dos = Path("dos.img");
  // The images are filled before Start. 2 MB is 4096 sectors, so a partition of 2048 sectors
  // starting at 2048 ends exactly at the end of the image.
  ASSERT_EQ(RunCommand("truncate -s 2M " + swap + " " + dos + " && mkswap -q -L SW " + swap +
                       " && printf 'label: dos\\n2048,2048,83,*\\n' | sfdisk -q " + dos).status, 0);
  Start({"path=swap.img", "path=dos.img,block=512", "path=blank.img,blocks=64,not-ready"});
  uint16_t error = 0xFFFF;
  std::vector<uint8_t> table = SignatureTable(kDriveD, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(table.size(), kSignatureTableBytes);
  EXPECT_EQ(table[R::kSignatureCount], 1);
  EXPECT_EQ(table[R::kFlags], kTableProbed | kTableLengthUnsure) << "no block=, and nothing says the length";
  const size_t first = R::kSignatures;
  EXPECT_EQ(TextAt(table, first + R::kType), "swap");
  // The swap magic is the last 10 bytes of the first 4096-byte page: 4096 - 10 = 4086.
  EXPECT_EQ(ReadLe64(&table[first + R::kOffset]), 4086u);
  EXPECT_EQ(ReadLe32(&table[first + R::kLength]), 10u);
  EXPECT_EQ(TextAt(table, first + R::kLabel), "SW");
  EXPECT_EQ(table[R::kPartitionCount], 0);

  error = 0xFFFF;
  table = SignatureTable(kDriveE, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(table[R::kFlags], kTableProbed) << "block= was given";
  EXPECT_EQ(TextAt(table, first + R::kType), "dos");
  // The dos table is recognised by the two signature bytes that end its 512-byte boot sector, at
  // 510 and 511.
  EXPECT_EQ(ReadLe64(&table[first + R::kOffset]), 510u);
  EXPECT_EQ(TextAt(table, R::kTableType), "dos");
  EXPECT_EQ(ReadLe16(&table[R::kTableSectorBytes]), 512);
  ASSERT_EQ(table[R::kPartitionCount], 1);
  const size_t partition = R::kPartitions;
  EXPECT_EQ(ReadLe16(&table[partition + R::kNumber]), 1);
  EXPECT_EQ(table[partition + R::kBootable], 1);
  EXPECT_EQ(ReadLe64(&table[partition + R::kStart]), 2048u);
  EXPECT_EQ(ReadLe64(&table[partition + R::kSize]), 2048u);
  EXPECT_EQ(TextAt(table, partition + R::kPartType), "83");

  // Starting from 0 shows that the 21 comes from the request itself. The length query must still
  // answer for a unit that is not ready, or the error would stay 0.
  error = 0;
  SignatureTable(kDriveF, &error);
  EXPECT_EQ(error, 21) << "a unit that is not ready";
}

// The table is kept between probes only until a write reaches the unit: a swap area's magic
// written over answers at once, and so does a new one written where there was none.
TEST_F(ModrvRequests, TheSignatureTableIsProbedAnewAfterAWrite) {
  if (!HaveTool("mkswap")) GTEST_SKIP() << "mkswap is not installed";
  const std::string swap = Path("swap.img");
  ASSERT_EQ(RunCommand("truncate -s 2M " + swap + " && mkswap -q " + swap).status, 0);
  Start({"path=swap.img,block=512"});
  uint16_t error = 0xFFFF;
  ASSERT_EQ(SignatureTable(kDriveD, &error)[R::kSignatureCount], 1);
  ASSERT_EQ(SignatureTable(kDriveD, &error)[R::kSignatureCount], 1) << "asked twice, nothing written";
  std::vector<uint8_t> sector(512, 0);
  // The write goes through the driver, not straight into the file, because it is the driver's
  // write that makes the kept table stale.
  ASSERT_EQ(WriteSectors(kDriveD, 7, sector), 0);  // bytes 3584-4095: the magic at 4086
  std::vector<uint8_t> table = SignatureTable(kDriveD, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(table[R::kSignatureCount], 0) << "the swap area written over is still found";
  // The magic goes to offset 502 of the sector and ends exactly at 512. Only sector 7 was cleared,
  // so the swap header at byte 1024 is still there and the magic alone brings the area back.
  std::memcpy(sector.data() + 4086 - 3584, "SWAPSPACE2", 10);
  ASSERT_EQ(WriteSectors(kDriveD, 7, sector), 0);
  EXPECT_EQ(SignatureTable(kDriveD, &error)[R::kSignatureCount], 1) << "the swap magic written back is not found";
}
