// The MO driver's fault settings, each shown through the IOCTL calls a caller makes: set as
// --unit keys at start and as keys on a running unit.
#include <fcntl.h>
#include <unistd.h>

#include "support/modrv_fixture.h"

namespace {

using ModrvFaultsTest = ModrvTest;

std::vector<uint8_t> FileBytes(const std::string& path, off_t offset, size_t size) {
  std::vector<uint8_t> data(size);
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0 || pread(fd, data.data(), size, offset) != ssize_t(size)) data.clear();
  if (fd >= 0) close(fd);
  return data;
}

// Blocks of 2048 bytes are four sectors each: a transfer fails when any of its blocks is bad.
TEST_F(ModrvFaultsTest, ReadAndWriteErrorsHitTheTransfersThatTouchTheirBlocks) {
  Start({"path=a.img,blocks=1000,read-error=100-101,write-error=200,write-error=300"});
  struct Case {
    bool write;
    uint32_t sector;
    uint16_t count;
    uint16_t error;
  };
  const Case cases[] = {
      {false, 396, 4, 0},   {false, 396, 5, 30}, {false, 400, 4, 30}, {false, 407, 1, 30},
      {false, 408, 4, 0},   {true, 400, 4, 0},   {true, 799, 1, 0},   {true, 800, 1, 29},
      {true, 790, 40, 29},  {true, 1203, 1, 29}, {true, 1204, 4, 0},  {false, 800, 4, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Pattern(size_t{c.count} * 512, 0x33);
    uint16_t error = c.write ? WriteSectors(kDriveD, c.sector, data) : ReadSectors(kDriveD, c.sector, c.count, &data);
    EXPECT_EQ(error, c.error) << (c.write ? "write" : "read") << " sector " << c.sector << " count " << c.count;
  }
  EXPECT_EQ(FileBytes(Path("a.img"), 200 * 2048, 2048), std::vector<uint8_t>(2048, 0)) << "a failed write writes nothing";
}

TEST_F(ModrvFaultsTest, NotReadyReportsMediumType0xFFAndFailsMediumRequests) {
  Start({"path=a.img,blocks=64,not-ready"});
  EXPECT_EQ(Receive(kDriveD, 1, 38).error, 0) << "the driver still identifies itself";
  EXPECT_EQ(Receive(kDriveD, 17, 61).error, 0);
  Reply medium = Receive(kDriveD, 7, 16);
  ASSERT_EQ(medium.error, 0);
  EXPECT_EQ(ReadLe16(&medium.bytes[6]), 0xFF);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &data), 21);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 21);
  EXPECT_EQ(Send(kDriveD, 2), 21);

  std::string error;
  ASSERT_TRUE(ModrvSetUnitKey(ModrvUnitForDrive(kDriveD), "not-ready=0", &error)) << error;
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 1);
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0);
}

TEST_F(ModrvFaultsTest, ADosErrorForOneRequestCodeFailsOnlyThatRequest) {
  Start({"path=a.img,blocks=64,dos-error=r7:5,dos-error=s5:6,dos-error=r0:13"});
  EXPECT_EQ(Receive(kDriveD, 7, 16).error, 5);
  EXPECT_EQ(Receive(kDriveD, 4, 26).error, 0);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 6);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0) << "receive 10 is not send 5";
  EXPECT_EQ(Receive(kDriveD, 0, 256, 1).error, 13) << "the reply-length request itself";
  EXPECT_EQ(Send(kDriveD, 0), 0);
}

TEST_F(ModrvFaultsTest, AReplyLengthCanBeSetPerRequest) {
  Start({"path=a.img,blocks=64,reply-length=7:300,reply-length=1:0x8000,reply-length=4:10"});
  EXPECT_EQ(ReplyLength(kDriveD, 7), 300);
  EXPECT_EQ(ReplyLength(kDriveD, 1), 0x8000);
  EXPECT_EQ(ReplyLength(kDriveD, 4), 10);
  EXPECT_EQ(ReplyLength(kDriveD, 17), 61) << "others keep their own";
  // The requests themselves still answer in any buffer that holds their reply.
  Reply medium = Receive(kDriveD, 7, 300);
  ASSERT_EQ(medium.error, 0);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 64u);
  EXPECT_EQ(Receive(kDriveD, 4, 26).error, 0);
}

TEST_F(ModrvFaultsTest, TheNthRequestFailsAndWithPlusEveryOneAfterIt) {
  Start({"path=a.img,blocks=64,fail-request=3", "path=b.img,blocks=64,fail-request=2+:5"});
  const uint16_t once[] = {0, 0, 31, 0, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Receive(kDriveD, 4, 26).error, once[i]) << "request " << i + 1;
  const uint16_t onward[] = {0, 5, 5, 5};
  EXPECT_EQ(Receive(kDriveE, 1, 38).error, onward[0]);
  EXPECT_EQ(Send(kDriveE, 0), onward[1]);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveE, 0, 1, &data), onward[2]);
  EXPECT_EQ(Receive(kDriveE, 3, 28).error, onward[3]);
  EXPECT_EQ(ModrvUnitForDrive(kDriveE)->mediumChanges, 0u) << "a failed request does nothing";

  // A fault loop: set the failure on a running unit, counting from its next request.
  ModrvUnit* unit = ModrvUnitForDrive(kDriveD);
  std::string error;
  ASSERT_TRUE(ModrvSetUnitKey(unit, ("fail-request=" + std::to_string(unit->requestCount + 2)).c_str(), &error));
  EXPECT_EQ(Receive(kDriveD, 4, 26).error, 0);
  EXPECT_EQ(Receive(kDriveD, 4, 26).error, 31);
}

// The int 24h vector of a test answers in turn; the driver's critical error reaches it with
// the drive and the device error code.
std::vector<uint8_t> answers;
std::vector<uint16_t> asked;  // DI of each call
std::vector<uint8_t> failingDrive;
uint8_t Answer(uint16_t ax, uint16_t di, const void*) {
  asked.push_back(di);
  failingDrive.push_back(static_cast<uint8_t>(ax));
  return answers[std::min(asked.size(), answers.size()) - 1];
}

TEST_F(ModrvFaultsTest, ACriticalErrorIsAnsweredRetryThenIgnore) {
  Start({"path=a.img,blocks=64,letters=E,critical=read-fault"});
  asked.clear();
  failingDrive.clear();
  answers = {kCriticalRetry, kCriticalRetry, kCriticalIgnore};
  DosSetCriticalErrorVector(Answer);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveE, 0, 4, &data), 30) << "ignored: the read fails as a read fault";
  EXPECT_EQ(asked, (std::vector<uint16_t>{0x0B, 0x0B, 0x0B})) << "asked again after each retry";
  EXPECT_EQ(failingDrive, (std::vector<uint8_t>{4, 4, 4})) << "AL is E: counted from A: = 0";
  EXPECT_EQ(ModrvUnitForDrive(kDriveE)->log.size(), 3u) << "the request was repeated";
}

TEST_F(ModrvFaultsTest, ACriticalErrorThatGoesAwayLetsARetrySucceed) {
  Start({"path=a.img,blocks=64"});
  ASSERT_EQ(WriteSectors(kDriveD, 8, Pattern(2048, 5)), 0);
  asked.clear();
  answers = {kCriticalRetry};
  DosSetCriticalErrorVector(Answer);
  ModrvUnit* unit = ModrvUnitForDrive(kDriveD);
  std::string error;
  ASSERT_TRUE(ModrvSetUnitKey(unit, "critical=not-ready:2", &error)) << error;
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveD, 8, 4, &data), 0);
  EXPECT_EQ(data, Pattern(2048, 5));
  EXPECT_EQ(asked, (std::vector<uint16_t>{0x02, 0x02}));
  EXPECT_FALSE(unit->faults.critical) << "used up";
}

TEST_F(ModrvFaultsTest, RunningUnitsTakeFaultKeysButNotSetUpKeys) {
  Start({"path=a.img,blocks=64"});
  ModrvUnit* unit = ModrvUnitForDrive(kDriveD);
  std::string error;
  for (const char* key : {"path=b.img", "block=512", "blocks=9", "letters=F", "kind=ide"}) {
    EXPECT_FALSE(ModrvSetUnitKey(unit, key, &error)) << key;
    EXPECT_NE(error.find("while the unit is served"), std::string::npos) << error;
  }
  EXPECT_FALSE(ModrvSetUnitKey(unit, "pos=1", &error)) << "pos does not fit a SCSI unit";
  ASSERT_TRUE(ModrvSetUnitKey(unit, "wp", &error)) << error;
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x8001);
  ASSERT_TRUE(ModrvSetUnitKey(unit, "type=0xFF", &error)) << error;
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x80FF);
}

}  // namespace

namespace {
// The flush request (send 32): an image is synced and the unit counts it; a unit that is not
// ready refuses it as it refuses its block requests.
TEST_F(ModrvFaultsTest, TheFlushRequestIsCarriedOutAndCountedOrRefusedWhenNotReady) {
  Start({"path=a.img,blocks=64", "path=b.img,blocks=64,not-ready"});
  EXPECT_EQ(Send(kDriveD, 32), 0);
  EXPECT_EQ(Send(kDriveD, 32), 0);
  EXPECT_EQ(ModrvUnitForDrive(kDriveD)->flushes, 2u);
  EXPECT_EQ(Send(kDriveE, 32), 21);
  EXPECT_EQ(ModrvUnitForDrive(kDriveE)->flushes, 0u);
}

// Before the cut, the modelled cache holds every write: the image keeps its old bytes, reads
// see the writes laid over them in order, and a flush puts them on the image. (The cut
// itself kills the process: the power-cut sweep of the formats shows what it leaves.)
TEST_F(ModrvFaultsTest, TheModelledCacheHoldsWritesUntilAFlush) {
  Start({"path=a.img,blocks=64,block=512,power-cut=100"});
  ASSERT_EQ(WriteSectors(kDriveD, 4, Pattern(1024, 0x11)), 0);
  ASSERT_EQ(WriteSectors(kDriveD, 5, Pattern(1024, 0x22)), 0);
  EXPECT_EQ(FileBytes(Path("a.img"), 4 * 512, 1536), std::vector<uint8_t>(1536, 0)) << "held, not on the image";
  std::vector<uint8_t> expected = Pattern(1024, 0x11);
  expected.resize(512);
  std::vector<uint8_t> later = Pattern(1024, 0x22);
  expected.insert(expected.end(), later.begin(), later.end());
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadSectors(kDriveD, 4, 3, &read), 0);
  EXPECT_EQ(read, expected) << "reads see the held writes, the later over the earlier";
  ASSERT_EQ(Send(kDriveD, 32), 0);
  EXPECT_EQ(FileBytes(Path("a.img"), 4 * 512, 1536), expected) << "the flush puts them on the image in order";
  EXPECT_TRUE(ModrvUnitForDrive(kDriveD)->heldWrites.empty());
}
}  // namespace
