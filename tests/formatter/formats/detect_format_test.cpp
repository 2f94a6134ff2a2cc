// Existing-format detection on real images through the driver stand-in: each format this
// program writes (Super Floppy by the builder, AT and NSR as small hand-built images),
// empty media, the table test, the NSR scan and anchors, the other marks, read failures,
// and the menu's mark through the whole program.
#include "formatter/formats/detect_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fat_fixture.h"
#include "formatter/core/heap.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/master_boot.h"
#include "formatter/message_boxes.h"
#include "formatter/shell/critical_error.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/critical.h"

namespace {
// A master boot record as the AT hard-disk type format lays it down: the program's own image
// (whose start-up code keeps byte 0x0B from being 0), an active FAT16 entry.
std::vector<uint8_t> MasterBootRecord(uint8_t type0 = 0x06, uint8_t type2 = 0x00) {
  std::vector<uint8_t> mbr(MasterBootImage, MasterBootImage + 512);
  mbr[0x1BE] = 0x80;
  mbr[0x1BE + 4] = type0;
  WriteLe32(&mbr[0x1BE + 8], 63);
  WriteLe32(&mbr[0x1BE + 12], 100000);
  mbr[0x1DE + 4] = type2;
  mbr[0x1FE] = 0x55;
  mbr[0x1FF] = 0xAA;
  return mbr;
}

// A volume structure descriptor: type 0, the identifier, version 1.
std::vector<uint8_t> Descriptor(const char* identifier) {
  std::vector<uint8_t> d(2048, 0);
  std::copy(identifier, identifier + 5, d.begin() + 1);
  d[6] = 1;
  return d;
}

std::vector<uint8_t> Anchor() {
  std::vector<uint8_t> tag(512, 0);
  WriteLe16(&tag[0], 2);
  WriteLe16(&tag[2], 2);
  return tag;
}

class Detection : public FormatsTest {
 protected:
  // An NSR volume as the NSR format writes its marks: "BEA01", "NSR02", "TEA01" from byte
  // 32768 in 2048-byte places, anchors at block 256 and at the last block but 256.
  void NsrImage(const std::string& image, uint32_t blocks, uint32_t length, bool secondAnchor = true) {
    Size(image, uint64_t{blocks} * length);
    Put(image, 32768, Descriptor("BEA01"));
    Put(image, 32768 + 2048, Descriptor("NSR02"));
    Put(image, 32768 + 4096, Descriptor("TEA01"));
    Put(image, uint64_t{256} * length, Anchor());
    if (secondAnchor) Put(image, uint64_t{blocks - 257} * length, Anchor());
  }

  uint16_t Detect(uint16_t* existing) {
    *existing = 0xEEEE;
    return DetectExistingFormat(kDriveD, existing);
  }

  // The blocks the detection read, in order.
  std::vector<uint32_t> BlocksRead() {
    std::vector<uint32_t> blocks;
    uint32_t factor = CurrentUnit.blockLength / 512;
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) {
      if (!entry.send && entry.code == 10) blocks.push_back(entry.sector / factor);
    }
    return blocks;
  }
};

TEST_F(Detection, EachFormatThisProgramWritesIsRecognised) {
  for (uint32_t length : {512u, 1024u, 2048u}) {
    SCOPED_TRACE(length);
    uint32_t blocks = 40000;
    uint16_t existing = 0;

    Unit("sf.img", blocks, length);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, blocks / 25 * 25, 1, 1, "SUPER      ", &freeMegabytes, 0, 0), 0);
    EXPECT_EQ(Detect(&existing), 0);
    EXPECT_EQ(existing, 1);
    ModrvStop(false);

    Size("at.img", uint64_t{blocks} * length);
    Put("at.img", 0, MasterBootRecord());
    Unit("at.img", blocks, length);
    ASSERT_EQ(BuildFatVolume(kDriveD, 63, 30000, 1, 4, "PART1      ", &freeMegabytes, 16, 63), 0);
    EXPECT_EQ(Detect(&existing), 0);
    EXPECT_EQ(existing, 4);
    ModrvStop(false);

    NsrImage("nsr.img", blocks, length);
    Unit("nsr.img", blocks, length);
    EXPECT_EQ(Detect(&existing), 0);
    EXPECT_EQ(existing, 2);
    // Block 0, block 1, the recognition sequence up to "NSR02", both anchors.
    uint32_t first = 32768 / length, step = 2048 / length;
    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{0, 1, first, first + step, 256, blocks - 257}));
    ModrvStop(false);

    Unit("zero.img", blocks, length);
    EXPECT_EQ(Detect(&existing), 0);
    EXPECT_EQ(existing, 0);
    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{0, 1, first}));
    ModrvStop(false);
    for (const char* image : {"sf.img", "at.img", "nsr.img", "zero.img"}) std::remove(Path(image).c_str());
  }
}

// Block 0's tests: the table test fails at any entry of an unknown type or flag, an empty
// first entry sets nothing, a FAT boot sector that also holds a table gives both bits.
TEST_F(Detection, PartitionTableAndBootSectorTests) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block0;
    uint16_t expected;
  };
  std::vector<uint8_t> typeB = MasterBootRecord(0x06, 0x0B);
  std::vector<uint8_t> firstB = MasterBootRecord(0x0B);
  std::vector<uint8_t> badFlag = MasterBootRecord();
  badFlag[0x1CE] = 0x01;
  std::vector<uint8_t> emptyFirst = MasterBootRecord();
  WriteLe32(&emptyFirst[0x1CA], 0);
  std::vector<uint8_t> unsigned_ = MasterBootRecord();
  unsigned_[0x1FF] = 0;
  std::vector<uint8_t> fatWithTable = MasterBootRecord(0xDB);
  WriteLe16(&fatWithTable[0x0B], 512);
  fatWithTable[0x0D] = 4;
  fatWithTable[0x10] = 2;
  std::vector<uint8_t> fatUnsigned = fatWithTable;
  fatUnsigned[0x1FE] = 0;
  const Case cases[] = {
      {"type 0x0B in entry 2", typeB, 0},
      {"type 0x0B in entry 0", firstB, 0},
      {"boot flag 0x01", badFlag, 0},
      {"entry 0 without blocks", emptyFirst, 0},
      {"no signature", unsigned_, 0},
      {"FAT boot sector with a table", fatWithTable, 5},
      {"FAT boot sector without signature", fatUnsigned, 0},
  };
  for (const Case& c : cases) {
    Size("b.img", 200 * 512);
    Put("b.img", 0, c.block0);
    Unit("b.img", 200, 512);
    uint16_t existing = 0;
    EXPECT_EQ(Detect(&existing), 0) << c.what;
    EXPECT_EQ(existing, c.expected) << c.what;
    ModrvStop(false);
    std::remove(Path("b.img").c_str());
  }
}

TEST_F(Detection, OtherMarksSetTheirOwnBits) {
  std::vector<uint8_t> ipl(512, 0);
  std::copy_n("IPL", 3, ipl.begin() + 4);
  ipl[254] = ipl[510] = 0x55;
  ipl[255] = ipl[511] = 0xAA;
  std::vector<uint8_t> iplHalf = ipl;
  iplHalf[254] = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> block0, block1;
    uint16_t expected;
  };
  const Case cases[] = {
      {"IPL with both signatures", ipl, {}, 0x20},
      {"IPL without the signature at 254", iplHalf, {}, 0},
      {"PM", {}, {'P', 'M', 0, 0}, 0x10},
      {"maker mark 1", {}, {0x8C, 0xF5, 0x8E, 0xA5, 0x8B, 0x43}, 0x08},
      {"maker mark 2", {}, {0x82, 0x6C, 0x82, 0x6E, 0x82, 0x50}, 0x08},
      {"a mark's first five bytes", {}, {0x82, 0x6C, 0x82, 0x6E, 0x82, 0x51}, 0},
  };
  for (const Case& c : cases) {
    Size("m.img", 200 * 512);
    if (!c.block0.empty()) Put("m.img", 0, c.block0);
    if (!c.block1.empty()) Put("m.img", 512, c.block1);
    Unit("m.img", 200, 512);
    uint16_t existing = 0;
    EXPECT_EQ(Detect(&existing), 0) << c.what;
    EXPECT_EQ(existing, c.expected) << c.what;
    ModrvStop(false);
    std::remove(Path("m.img").c_str());
  }
}

// The recognition scan from "BEA01": it ends at "TEA01", at "NSR02" (then the anchors are
// read), at the first block that holds no volume structure descriptor, and before the first
// anchor or the end of the medium; never with a read error on a healthy medium. 2048-byte
// blocks: the sequence starts at block 16.
TEST_F(Detection, RecognitionScanStopsWhereTheSequenceEnds) {
  struct Case {
    const char* what;
    uint32_t blocks;
    std::vector<std::pair<uint32_t, const char*>> descriptors;  // from block 17 on
    uint16_t expected;
    std::vector<uint32_t> read;  // after blocks 0, 1 and 16
  };
  auto run = [](uint32_t from, uint32_t to) {
    std::vector<uint32_t> blocks;
    for (uint32_t b = from; b < to; ++b) blocks.push_back(b);
    return blocks;
  };
  std::vector<std::pair<uint32_t, const char*>> boot2ToTheAnchor, boot2ToTheEnd;
  for (uint32_t b = 17; b < 256; ++b) boot2ToTheAnchor.push_back({b, "BOOT2"});
  for (uint32_t b = 17; b < 600; ++b) boot2ToTheEnd.push_back({b, "BOOT2"});
  const Case cases[] = {
      {"a stray BEA01 before a zero block", 5000, {}, 0, {17}},
      {"a stray BEA01 before other data", 5000, {{17, "XYZ99"}}, 0, {17}},
      {"TEA01 before NSR02", 5000, {{17, "BOOT2"}, {18, "TEA01"}, {19, "NSR02"}}, 0, {17, 18}},
      {"NSR02 after descriptors of other kinds", 5000,
       {{17, "BOOT2"}, {18, "CD001"}, {19, "NSR03"}, {20, "NSR02"}, {21, "TEA01"}}, 2, {17, 18, 19, 20, 256, 4743}},
      {"descriptors up to the first anchor", 5000, boot2ToTheAnchor, 0, run(17, 256)},
      {"descriptors to the end of a medium of 600 blocks", 600, boot2ToTheEnd, 0, run(17, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Size("s.img", uint64_t{c.blocks} * 2048);
    Put("s.img", 32768, Descriptor("BEA01"));
    for (const auto& [block, identifier] : c.descriptors) Put("s.img", uint64_t{block} * 2048, Descriptor(identifier));
    Put("s.img", 256 * 2048, Anchor());
    Put("s.img", uint64_t{c.blocks - 257} * 2048, Anchor());
    Unit("s.img", c.blocks, 2048);
    uint16_t existing = 0;
    EXPECT_EQ(Detect(&existing), 0);
    EXPECT_EQ(existing, c.expected);
    std::vector<uint32_t> expected = {0, 1, 16};
    expected.insert(expected.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(BlocksRead(), expected);
    ModrvStop(false);
    std::remove(Path("s.img").c_str());
  }
}

TEST_F(Detection, NsrNeedsBothAnchors) {
  NsrImage("a.img", 5000, 2048, false);
  Unit("a.img", 5000, 2048);
  uint16_t existing = 0;
  EXPECT_EQ(Detect(&existing), 0);
  EXPECT_EQ(existing, 0) << "second anchor lost";
  ModrvStop(false);
  NsrImage("b.img", 5000, 512);
  Put("b.img", 256 * 512, std::vector<uint8_t>(512, 0));
  Unit("b.img", 5000, 512);
  EXPECT_EQ(Detect(&existing), 0);
  EXPECT_EQ(existing, 0) << "first anchor lost";
  EXPECT_EQ(BlocksRead().back(), 256u);
}

// A medium that ends before byte 32768 cannot hold an NSR volume: the test ends without
// reading past the end, so a tiny Super Floppy is recognised rather than reported as a read
// error that asks for a low-level format.
TEST_F(Detection, AMediumEndingBeforeTheRecognitionAreaHasNoNsrVolume) {
  for (uint32_t length : {512u, 1024u, 2048u}) {
    const uint32_t blocks = 32768 / length;  // the recognition area starts at block `blocks`
    const std::string image = "tiny" + std::to_string(length) + ".img";
    Unit(image, blocks, length);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, blocks, 1, 1, "TINY       ", &freeMegabytes, 0, 0), 0) << length;
    uint16_t existing = 0;
    EXPECT_EQ(Detect(&existing), 0) << length;
    EXPECT_EQ(existing, 1) << length;
    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{0, 1})) << length;
    ModrvStop(false);
  }
}

// A read failure ends the detection with 0xF002 at once; what was found before stays.
TEST_F(Detection, ReadFailuresKeepWhatWasFound) {
  struct Case {
    const char* fault;
    uint16_t expected;
  };
  const Case cases[] = {{",read-error=0", 0}, {",read-error=1", 1}, {",read-error=64", 1}, {",fail-request=5", 1}};
  for (const Case& c : cases) {
    Unit("r.img", 20000, 512);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, 20000, 1, 1, "SUPER      ", &freeMegabytes, 0, 0), 0);
    ModrvStop(false);
    Unit("r.img", 20000, 512, c.fault);
    uint16_t existing = 0;
    EXPECT_EQ(Detect(&existing), 0xF002) << c.fault;
    EXPECT_EQ(existing, c.expected) << c.fault;
    ModrvStop(false);
    std::remove(Path("r.img").c_str());
  }
  Unit("n.img", 64, 512);
  HeapSetFault(1, false);
  uint16_t existing = 0;
  EXPECT_EQ(Detect(&existing), 0xF001);
  EXPECT_EQ(existing, 0);
  EXPECT_TRUE(BlocksRead().empty());
}

class DetectionInTheProgram : public Detection {
 protected:
  void TearDown() override {
    DosSetCriticalErrorVector(nullptr);
    Detection::TearDown();
  }
  int Run(const char* keys) {
    ScriptKeys(keys);
    int status = FormatterMain(kFormatRoutines);
    EXPECT_EQ(KeysLeft(), 0u) << keys;
    return status;
  }
  // The menu's mark column, rows of S, N and A.
  static std::string Marks(const TextPage& page) {
    return CellText(page, 28, 14, 1) + CellText(page, 28, 15, 1) + CellText(page, 28, 16, 1);
  }
};

// The menu marks what the detection found; a read fault on the medium goes through the
// critical-error window first, and when ignored ends in message 7 and a menu without mark.
TEST_F(DetectionInTheProgram, MenuMarksTheFormatFoundAndReadFaultsReachTheCriticalWindow) {
  Unit("p.img", 20000, 512);
  uint16_t freeMegabytes = 0;
  ASSERT_EQ(BuildFatVolume(kDriveD, 0, 20000, 1, 1, "SUPER      ", &freeMegabytes, 0, 0), 0);
  ModrvStop(false);
  Start({"path=" + Path("p.img")});
  EXPECT_EQ(Run("Enter Esc Esc"), 0);
  EXPECT_EQ(Marks(PageAtWait(1)), "*  ");
  ModrvStop(false);

  NsrImage("q.img", 5000, 2048);
  Start({"path=" + Path("q.img")});
  StartScreenTest();
  EXPECT_EQ(Run("Enter Esc Esc"), 0);
  EXPECT_EQ(Marks(PageAtWait(1)), " * ");
  ModrvStop(false);

  Start({"path=" + Path("p.img") + ",critical=read-fault"});
  StartScreenTest();
  EXPECT_EQ(Run("Enter i Enter Esc Esc"), 0);
  // The window names the unit's drive, D:, where the read failed.
  EXPECT_TRUE(WindowIsShown(PageAtWait(1), {28, 9, {"  File is not found. ", "      Drive  D:      ", " <I>Ignore  <R>Retry "},
                                            kAttrCritical, true}));
  EXPECT_TRUE(BoxIsShown(PageAtWait(2), kMessage7, kAttrMessage));
  EXPECT_EQ(Marks(PageAtWait(3)), "   ");
}
}  // namespace
