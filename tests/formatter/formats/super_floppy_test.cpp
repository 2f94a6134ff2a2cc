// The Super Floppy flow on real images through the driver stand-in and scripted keys: the
// volume size rule, the FAT16 mend just below 16 MB, 2048-byte media, the NSR erase, the
// label question, and every failure ending in its message and never in "successful".
#include "formatter/formats/super_floppy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fat_fixture.h"
#include "formatter/core/heap.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/message_boxes.h"
#include "formatter/shell/windows.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr char kBlank[] = "           ";

class SuperFloppy : public FormatsTest {
 protected:
  // Runs the flow with `keys`, all of which it must take.
  uint16_t Format(const char* keys, uint16_t existing = 0) {
    ScriptKeys(keys);
    uint16_t result = SuperFloppyFormat(kDriveD, existing);
    EXPECT_EQ(KeysLeft(), 0u) << keys;
    return result;
  }

  // The number before "MB free" in the done window.
  static std::string MegabytesShown() {
    for (size_t wait = 0; wait < WaitCount(); ++wait) {
      for (int row = 0; row < 25; ++row) {
        std::string line = CellText(PageAtWait(wait), 0, row, 80);
        size_t at = line.find("MB free");
        if (at == std::string::npos) continue;
        size_t end = line.find_last_not_of(' ', at - 1);
        size_t start = line.find_last_of(' ', end);
        return line.substr(start + 1, end - start);
      }
    }
    return "";
  }

  size_t Writes() { return BlockWriteSectors(kDriveD).size(); }

  // The first page the flow waited on with `lines` in a message box: apart from the box and
  // its shadow, it shows what the screen shows after the flow (nothing of the progress
  // window the failure happened in).
  static void ExpectBoxOverTheScreenAfter(const std::vector<std::string>& lines) {
    size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size());
    const int boxWidth = static_cast<int>(width) + 2;
    const int boxHeight = static_cast<int>(lines.size()) + 2;
    const int left = (80 - boxWidth) / 2;
    const int top = 10;
    for (size_t wait = 0; wait < WaitCount(); ++wait) {
      const TextPage& page = PageAtWait(wait);
      if (!BoxIsShown(page, lines, kAttrMessage)) continue;
      const TextPage& after = BiosPage();
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          bool inBox = row >= top && row < top + boxHeight && column >= left && column < left + boxWidth;
          bool inShadow = row > top && row <= top + boxHeight && column >= left + 2 && column < left + boxWidth + 2;
          if (inBox || inShadow) continue;
          ASSERT_EQ(page.cells[row][column].character, after.cells[row][column].character)
              << "row " << row << " column " << column << "\n" << ShowPage(page);
        }
      }
      return;
    }
    ADD_FAILURE() << "the box was not shown";
  }
};

const char* const kSuccess = " Super Floppy Format was successful! ";

// The volume size: whole tracks of 25 blocks, but 248801 to 248826 blocks give 248800.
TEST_F(SuperFloppy, VolumeSizeRule) {
  struct Case {
    uint32_t medium, volume;
  };
  const Case cases[] = {{248826, 248800}, {248825, 248800}, {248800, 248800}, {248827, 248825}, {248801, 248800},
                        {100049, 100025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    StartScreenTest();
    Unit("v.img", c.medium, 512);
    EXPECT_EQ(Format("Enter Enter Enter"), 0);
    std::vector<uint8_t> boot = Block("v.img", 0, 512);
    EXPECT_EQ(ReadLe32(&boot[0x20]), c.volume);
    EXPECT_EQ(ReadLe16(&boot[0x13]), 0);
    FatToolReport tools = CheckFatTools(Path("v.img"), 0, uint64_t{c.volume} * 512);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_EQ(MinfoField(tools.minfo, "big size"), std::to_string(c.volume) + " sectors");
    EXPECT_TRUE(ShownAtAnyWait(kSuccess));
    ModrvStop(false);
    std::remove(Path("v.img").c_str());
  }
}

// Just below 16 MB the FAT12 row would give 4086 clusters; the volume is FAT16 with
// 2048-byte clusters, and the tools read it as such. 310352 blocks of 2048 bytes make a
// 310350-block FAT16 volume with 8 blocks per cluster; the free megabytes are shown.
TEST_F(SuperFloppy, MediaOfEachBlockLengthGiveTheVolumeTheToolsRead) {
  struct Case {
    uint32_t blockLength, medium, volume;
    uint16_t fatBits;
    uint8_t sectorsPerCluster;
  };
  const Case cases[] = {
      {512, 32750, 32750, 16, 4},
      {2048, 310352, 310350, 16, 8},
      {1024, 500000, 500000, 16, 8},
      {2048, 7000, 7000, 12, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.medium) + " blocks of " + std::to_string(c.blockLength));
    StartScreenTest();
    Unit("m.img", c.medium, c.blockLength);
    EXPECT_EQ(Format("Enter \"MYDISK\" Enter Enter"), 0);
    FatToolReport tools = CheckFatTools(Path("m.img"), 0, uint64_t{c.volume} * c.blockLength);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_NE(tools.fsck.find(std::to_string(c.fatBits) + " bit entries"), std::string::npos) << tools.fsck;
    EXPECT_EQ(MinfoField(tools.minfo, "sector size"), std::to_string(c.blockLength) + " bytes");
    EXPECT_EQ(MinfoField(tools.minfo, "cluster size"), std::to_string(c.sectorsPerCluster) + " sectors");
    EXPECT_EQ(MinfoField(tools.minfo, "disk label"), "\"MYDISK     \"");
    EXPECT_EQ(MinfoField(tools.minfo, "sectors per track"), "25");
    EXPECT_EQ(MinfoField(tools.minfo, "heads"), "1");
    EXPECT_NE(tools.mdir.find("Volume in drive : is MYDISK"), std::string::npos) << tools.mdir;
    uint32_t spf = std::stoul(MinfoField(tools.minfo, "sectors per fat"));
    uint64_t data = uint64_t{c.volume} - 1 - 2 * spf - 16384 / c.blockLength;
    EXPECT_EQ(MegabytesShown(), std::to_string(data * c.blockLength >> 20));
    EXPECT_TRUE(ShownAtAnyWait(kSuccess));
    uint16_t existing = 0;
    EXPECT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
    EXPECT_EQ(existing, 1);
    ModrvStop(false);
    std::remove(Path("m.img").c_str());
  }
}

// A driver that does not know the flush request answers invalid function (DOS error 1): it
// keeps no cache, and the format goes on as over any other; a flush that fails otherwise
// fails the format (WriteFailuresShowTheirMessageNeverSuccess).
TEST_F(SuperFloppy, ADriverWithoutTheFlushRequestStillFormats) {
  Unit("k.img", 40000, 512, ",dos-error=s32:1");
  EXPECT_EQ(Format("Enter \"KEPT\" Enter Enter"), 0);
  EXPECT_TRUE(ShownAtAnyWait(kSuccess));
  FatToolReport tools = CheckFatTools(Path("k.img"), 0, 40000ull * 512);
  EXPECT_TRUE(FsckAccepts(tools));
  EXPECT_EQ(MinfoField(tools.minfo, "disk label"), "\"KEPT       \"");
}

// Enter with nothing typed: the boot sector says "NO NAME    ", no label entry is written,
// and block 0 is written once only (the label pass has nothing to change).
TEST_F(SuperFloppy, EnterAtTheLabelQuestionWritesNoLabel) {
  Unit("l.img", 40000, 512);
  EXPECT_EQ(Format("Enter Enter Enter"), 0);
  std::vector<uint32_t> sectors = BlockWriteSectors(kDriveD);
  EXPECT_EQ(std::count(sectors.begin(), sectors.end(), 0u), 2) << "the old boot sector cleared, the new one";
  std::vector<uint8_t> boot = Block("l.img", 0, 512);
  EXPECT_EQ(std::string(boot.begin() + 0x2B, boot.begin() + 0x36), "NO NAME    ");
  uint32_t root = 1 + 2u * ReadLe16(&boot[0x16]);
  EXPECT_EQ(Block("l.img", root, 512), std::vector<uint8_t>(512, 0));
  EXPECT_TRUE(ShownAtAnyWait("Input volume label (11 characters, ENTER for none)?"));
  EXPECT_TRUE(FsckAccepts(CheckFatTools(Path("l.img"), 0, 40000ull * 512)));
}

// Before the volume: an NSR volume's whole recognition area and first anchor are erased when
// detection found exactly an NSR volume; whatever it found, each recognition place that
// holds a descriptor and a block 256 that holds an anchor are cleared too, so that no
// reader finds the old volume beside the new one. A place with other bytes outside the new
// volume's metadata is the medium's data, kept unless the whole area is erased.
TEST_F(SuperFloppy, NsrMarksAreErasedBeforeTheVolume) {
  for (uint16_t existing : {2, 0, 1, 4, 3, 6}) {
    SCOPED_TRACE(existing);
    StartScreenTest();
    Size("n.img", 20000ull * 512);
    std::vector<uint8_t> marks(16384, 0);
    for (size_t place = 0; place < 8; ++place) std::copy_n(place == 5 ? "\0NOTVS" : "\0BEA01", 6, marks.begin() + place * 2048);
    Put("n.img", 32768, marks);
    std::vector<uint8_t> anchor(512, 0);
    anchor[0] = 2;
    anchor[4] = 2;  // the tag checksum
    Put("n.img", 256 * 512, anchor);
    Unit("n.img", 20000, 512);
    EXPECT_EQ(Format("Enter Enter Enter", existing), 0);
    std::vector<uint8_t> left(16384, 0);
    if (existing != 2) std::copy_n("\0NOTVS", 6, left.begin() + 5 * 2048);
    EXPECT_EQ(FileBytes(Path("n.img"), 32768, 16384), left);
    EXPECT_EQ(Block("n.img", 256, 512), std::vector<uint8_t>(512, 0));
    // The erase comes before the volume: blocks 64 to 95 in one run (or, when place 5 stays,
    // the runs of places 0 to 4 and 6 to 7) and 256, then the volume from block 0.
    std::vector<SectorRun> expected = {{64, 32}};
    if (existing != 2) expected = {{64, 20}, {88, 8}};
    expected.push_back({256, 1});
    expected.push_back({0, 1});
    std::vector<SectorRun> firstWrites = BlockWriteRuns(kDriveD);
    firstWrites.resize(std::min(firstWrites.size(), expected.size()));
    EXPECT_EQ(firstWrites, expected);
    EXPECT_TRUE(FsckAccepts(CheckFatTools(Path("n.img"), 0, 20000ull * 512)));
    ModrvStop(false);
    std::remove(Path("n.img").c_str());
  }
}

TEST_F(SuperFloppy, EraseNsrRecognitionAtEachBlockLength) {
  for (uint32_t length : {512u, 1024u, 2048u}) {
    SCOPED_TRACE(length);
    Unit("e.img", 2000, length);
    ASSERT_EQ(EraseNsrRecognition(kDriveD), 0);
    // The eight places in one run of 16384 bytes, then the anchor.
    const uint32_t f = length / 512;
    const std::vector<SectorRun> expected = {{64, 32}, {256 * f, f}};
    EXPECT_EQ(BlockWriteRuns(kDriveD), expected);
    ModrvStop(false);
  }
  Unit("w.img", 2000, 2048, ",write-error=18");
  EXPECT_EQ(EraseNsrRecognition(kDriveD), 0xF003);
  ModrvStop(false);
  Unit("h.img", 2000, 2048);
  HeapSetFault(1, false);
  EXPECT_EQ(EraseNsrRecognition(kDriveD), 0xF001);
  EXPECT_EQ(Writes(), 0u);
}

// Esc, or Enter on " Abort   ": nothing happens.
TEST_F(SuperFloppy, AbortWritesNothing) {
  Unit("a.img", 20000, 512);
  EXPECT_EQ(Format("Esc"), 1);
  EXPECT_EQ(Format("Down Enter"), 1);
  EXPECT_EQ(Writes(), 0u);
  EXPECT_TRUE(ShownAtAnyWait("All existing data on disk will be lost."));
}

// Refusals before anything is written: no block count, a medium outside the size table
// (1024 MB or more, also past 4 GB), a medium too small for a volume. A medium whose size
// is known is refused before the Execute question, which would promise a format that
// cannot be made; only the unknown block count is found after it.
TEST_F(SuperFloppy, MediaThatCannotBeFormattedAreRefusedUnwritten) {
  struct Case {
    uint32_t blockLength, reported;
    uint16_t result;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {512, 0xFFFFFFFF, 0xF005, {"Unknown Error!!", "Push any Key."}},
      {512, 2097200, 0xF006, {"Cannot make Super FD more than a 512MB-media.", "Push any Key."}},
      {2048, 524300, 0xF006, {"Cannot make Super FD more than a 512MB-media.", "Push any Key."}},
      {2048, 2500000, 0xF006, {"Cannot make Super FD more than a 512MB-media.", "Push any Key."}},
      {512, 49, 0xF007, {"Can not format this disk.", "Push any key."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    StartScreenTest();
    Unit("r.img", 64, c.blockLength);
    CurrentUnit.blockCount = c.reported;
    EXPECT_EQ(Format(c.result == 0xF005 ? "Enter Enter" : "Enter"), c.result);
    EXPECT_TRUE(BoxShownAtAnyWait(c.message, kAttrMessage));
    EXPECT_EQ(ShownAtAnyWait("All existing data on disk will be lost."), c.result == 0xF005);
    EXPECT_FALSE(ShownAtAnyWait(kSuccess));
    EXPECT_EQ(Writes(), 0u);
    ModrvStop(false);
    std::remove(Path("r.img").c_str());
  }
}

// A write that fails part-way shows message 8 and the flow ends with 0xF003, never with
// "successful": in the NSR erase, in the FATs, in the root directory, by a DOS error of
// the driver, and (message 2) in the label pass.
TEST_F(SuperFloppy, WriteFailuresShowTheirMessageNeverSuccess) {
  // The request numbers of a clean run, to fail the same requests on a fresh image.
  Unit("c.img", 20000, 512);
  EXPECT_EQ(Format("Enter \"LAB\" Enter Enter", 2), 0);
  const ModrvUnit* unit = ModrvUnitForDrive(kDriveD);
  // The last write is the labelled boot sector; only the sync that ends the flow follows it.
  ASSERT_TRUE(unit->log.back().send && unit->log.back().code == 32) << "the sync is the last request";
  size_t lastWrite = unit->log.size() - 1;
  while (lastWrite > 0 && !(unit->log[lastWrite].send && unit->log[lastWrite].code == 5)) --lastWrite;
  EXPECT_EQ(unit->log[lastWrite].sector, 0u);
  std::string lastRequest = std::to_string(lastWrite + 1);
  std::string syncRequest = std::to_string(unit->requestCount);
  // The first write from the middle of the run on (the reads of the search for old
  // signatures come before it).
  size_t middle = unit->log.size() / 2;
  while (middle < unit->log.size() && !(unit->log[middle].send && unit->log[middle].code == 5)) ++middle;
  ASSERT_EQ(unit->log.size(), unit->requestCount);
  std::string middleRequest = std::to_string(middle + 1);
  ModrvStop(false);

  struct Case {
    const char* fault;
    uint16_t existing;
    const char* keys;
    std::vector<std::string> message;
  };
  const std::vector<std::string> kLabelFailed = {"Faled writing the Volume Label.", "Push any key."};
  const Case cases[] = {
      {",write-error=70", 2, "Enter Enter", kMessage8},
      {",write-error=5", 0, "Enter Enter", kMessage8},
      {",write-error=40", 0, "Enter Enter", kMessage8},
      {",write-error=0-3", 0, "Enter Enter", kMessage8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    StartScreenTest();
    Unit("f.img", 20000, 512, c.fault);
    EXPECT_EQ(Format(c.keys, c.existing), 0xF003);
    EXPECT_TRUE(BoxShownAtAnyWait(c.message, kAttrMessage));
    ExpectBoxOverTheScreenAfter(c.message);
    EXPECT_FALSE(ShownAtAnyWait(kSuccess));
    ModrvStop(false);
    std::remove(Path("f.img").c_str());
  }
  StartScreenTest();
  Unit("g.img", 20000, 512, ",fail-request=" + middleRequest);
  EXPECT_EQ(Format("Enter Enter", 2), 0xF003);
  EXPECT_TRUE(BoxShownAtAnyWait(kMessage8, kAttrMessage));
  EXPECT_FALSE(ShownAtAnyWait(kSuccess));
  ModrvStop(false);

  StartScreenTest();
  Unit("h.img", 20000, 512, ",fail-request=" + lastRequest);
  EXPECT_EQ(Format("Enter \"LAB\" Enter Enter", 2), 0xF003);
  EXPECT_TRUE(BoxShownAtAnyWait(kLabelFailed, kAttrMessage));
  EXPECT_FALSE(ShownAtAnyWait(kSuccess));
  // The label pass clears the boot sector before it changes the two labels, so a failure in
  // it leaves no volume, never one whose labels differ.
  EXPECT_EQ(Block("h.img", 0, 512), std::vector<uint8_t>(512, 0));
  ModrvStop(false);

  // The sync that ends the flow failing: message 8, never "successful".
  StartScreenTest();
  Unit("s.img", 20000, 512, ",fail-request=" + syncRequest);
  EXPECT_EQ(Format("Enter \"LAB\" Enter Enter", 2), 0xF003);
  EXPECT_TRUE(BoxShownAtAnyWait(kMessage8, kAttrMessage));
  EXPECT_FALSE(ShownAtAnyWait(kSuccess));
}

// The heap running dry at any of the flow's requests: either the volume is made (a window
// that cannot save the screen is drawn all the same) or message 30 ends it, never a crash,
// a leak or "successful".
TEST_F(SuperFloppy, NoMemoryAtAnyRequestShowsMessage30) {
  bool refused = false;
  for (uint32_t nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE(nth);
    StartScreenTest();
    Unit("h.img", 20000, 512);
    HeapSetFault(nth, false);
    ScriptKeys("Enter Enter Enter");
    uint16_t result = SuperFloppyFormat(kDriveD, 2);
    HeapSetFault(0, false);
    EXPECT_TRUE(result == 0 || result == 0xF001) << result;
    if (result == 0xF001) {
      // Message 30 while building; in the label pass, message 2.
      bool building = BoxShownAtAnyWait({"Not enough memory", "Push any Key."}, kAttrMessage);
      refused = refused || building;
      EXPECT_TRUE(building || BoxShownAtAnyWait({"Faled writing the Volume Label.", "Push any key."}, kAttrMessage));
      EXPECT_FALSE(ShownAtAnyWait(kSuccess));
    }
    ModrvStop(false);
    std::remove(Path("h.img").c_str());
    screen_test::keys.clear();
    screen_test::nextKey = 0;
  }
  EXPECT_TRUE(refused);
}
}  // namespace
