// The AT hard-disk type flow through scripted keys on real images: new layouts on SCSI and
// IDE units at 512 and 2048 bytes a block as sfdisk reads them, every partition's volume as
// fsck.fat and mtools read it at its offset, the system type against the FAT type the tools
// find, an existing layout edited (kept partitions untouched, appended ones reachable), the
// NSR area erased first, and a write failure at every write of a whole layout.
#include <algorithm>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/at_fixture.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/partition_image.h"
#include "formatter/formats/partition_list.h"
#include "pc/modrv/modrv_unit.h"
#include "support/fat_check.h"

namespace {
struct Listed {
  unsigned number;  // as sfdisk numbers it: 1-4 the MBR, 5 on the chain
  uint64_t start;
  uint64_t size;
  unsigned type;
  bool bootable;
};

// sfdisk --dump of the image, in its own sectors: 512-byte blocks straight from the file,
// 2048-byte ones through a read-only loop device of that sector size.
std::vector<Listed> SfdiskDump(const std::string& image, uint32_t blockLength) {
  std::string device = image;
  if (blockLength != 512) {
    CommandResult attach = RunCommand("losetup -b " + std::to_string(blockLength) + " -f --show -r " + image);
    EXPECT_EQ(attach.status, 0) << attach.output;
    device = attach.output.substr(0, attach.output.find('\n'));
  }
  CommandResult dump = RunCommand("sfdisk --dump " + device);
  if (blockLength != 512) RunCommand("losetup -d " + device);
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_NE(dump.output.find("sector-size: " + std::to_string(blockLength)), std::string::npos) << dump.output;
  std::vector<Listed> listed;
  size_t at = 0;
  const std::string prefix = blockLength != 512 ? device + "p" : device;
  while ((at = dump.output.find(prefix, at)) != std::string::npos) {
    size_t end = dump.output.find('\n', at);
    std::string line = dump.output.substr(at + prefix.size(), end - at - prefix.size());
    at = end;
    Listed l{};
    unsigned long long start = 0, size = 0;
    if (std::sscanf(line.c_str(), "%u : start=%llu, size=%llu, type=%x", &l.number, &start, &size, &l.type) != 4) {
      continue;
    }
    l.start = start;
    l.size = size;
    l.bootable = line.find("bootable") != std::string::npos;
    listed.push_back(l);
  }
  return listed;
}

// Keys that create partitions of `megabytes` in rows 0, 1, ... (with `labels` where given),
// then Done and Register.
std::string CreateKeys(const std::vector<uint32_t>& megabytes, const std::vector<std::string>& labels = {}) {
  std::string keys;
  for (size_t i = 0; i < megabytes.size(); ++i) {
    if (i > 0) keys += "Down ";
    keys += "Enter \"" + std::to_string(megabytes[i]) + "\" Enter ";
    if (i < labels.size()) keys += "\"" + labels[i] + "\" ";
    keys += "Enter ";
  }
  return keys;
}

std::string DoneKeys(int lastRow) {
  std::string keys;
  for (int i = lastRow; i < kPartitionRows; ++i) keys += "Down ";
  return keys + "Enter Enter ";
}

class AtHddFormatTest : public AtTest {
 protected:
  void SetUp() override {
    AtTest::SetUp();
    DosSetClockSource([] { return DosTime{9, 30, 0, 0}; });
  }

  // The regions the editor allocates for `megabytes`, one after the other from block 0.
  std::vector<std::pair<uint32_t, uint32_t>> Regions(const std::vector<uint32_t>& megabytes, uint32_t cylinder) {
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    uint32_t at = 0;
    for (uint32_t mb : megabytes) {
      uint32_t blocks = static_cast<uint32_t>((uint64_t{mb} << 20) / CurrentUnit.blockLength);
      uint32_t size = (blocks + cylinder - 1) / cylinder * cylinder;
      regions.push_back({at, size});
      at += size;
    }
    return regions;
  }
};

struct NewLayoutCase {
  const char* kind;
  uint32_t blockLength;
  uint32_t blocks;
  std::vector<uint32_t> megabytes;
};

TEST_F(AtHddFormatTest, NewLayoutsAsSfdiskFsckAndMtoolsReadThem) {
  if (!HaveTool("sfdisk") || !HaveTool("fsck.fat") || !HaveTool("minfo")) GTEST_SKIP() << "checker tools missing";
  const NewLayoutCase cases[] = {
      {"scsi", 512, 204800, {20}},
      {"scsi", 512, 204800, {15, 17, 33}},
      {"scsi", 512, 204800, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"ide", 512, 204800, {20}},
      {"ide", 512, 204800, {15, 17, 33}},
      {"ide", 512, 204800, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"scsi", 2048, 51200, {20}},
      {"scsi", 2048, 51200, {15, 17, 40}},
      {"scsi", 2048, 51200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"ide", 2048, 51200, {20}},
      {"ide", 2048, 51200, {15, 17, 40}},
      {"ide", 2048, 51200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // Media past 4 GB (sparse images): the extended partition still reaches the end, and
      // nothing of the tables or volumes is taken from a 32-bit byte count.
      {"scsi", 2048, 2500000, {20, 40}},
      {"ide", 512, 20000000, {40, 20}},
  };
  for (const NewLayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.blockLength << " x " << c.megabytes.size());
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(c.blocks, c.blockLength, c.kind);
    const bool ide = std::string(c.kind) == "ide";
    const uint32_t track = ide ? 63 : 32;
    const uint32_t cylinder = ide ? 16 * 63 : 64 * 32;
    ScriptKeys((CreateKeys(c.megabytes) + DoneKeys(static_cast<int>(c.megabytes.size()) - 1) + "Enter").c_str());
    ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(BoxIsShown(PageAtWait(WaitCount() - 1), kNotice1, 0x70));

    auto regions = Regions(c.megabytes, cylinder);
    std::vector<Listed> listed = SfdiskDump(image_, c.blockLength);
    ASSERT_EQ(listed.size(), c.megabytes.size() + (c.megabytes.size() > 1 ? 1 : 0));
    for (size_t i = 0; i < regions.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "partition " << i);
      const Listed& got = listed[i == 0 ? 0 : i + 1];
      EXPECT_EQ(got.number, i == 0 ? 1u : 4u + i);
      EXPECT_EQ(got.start, uint64_t{regions[i].first} + track);
      EXPECT_EQ(got.size, uint64_t{regions[i].second} - track);
      EXPECT_EQ(got.bootable, i == 0);
      // The type against the FAT the tools find in the volume, and its size.
      uint64_t bytes = (uint64_t{regions[i].second} - track) * c.blockLength;
      FatToolReport report = CheckFatTools(image_, got.start * c.blockLength, bytes);
      EXPECT_TRUE(FsckAccepts(report));
      EXPECT_EQ(report.minfoStatus, 0) << report.minfo;
      bool fat12 = report.fsck.find("12 bit entries") != std::string::npos;
      EXPECT_EQ(fat12, got.type == 0x01) << report.fsck;
      if (got.type != 0x01) {
        EXPECT_EQ(got.type, bytes >= (32u << 20) ? 0x06u : 0x04u) << bytes;
      }
      // The boot sector's hidden sectors are its absolute block (mtools shows only the low 16
      // bits of that field for a volume that counts its sectors in 16 bits).
      std::vector<uint8_t> hidden = FileBytes(image_, static_cast<off_t>(got.start * c.blockLength + 0x1C), 4);
      EXPECT_EQ(ReadLe32(hidden.data()), got.start);
      uint64_t shownHidden = got.size < 65536 ? got.start & 0xFFFF : got.start;
      EXPECT_EQ(MinfoField(report.minfo, "hidden sectors"), std::to_string(shownHidden)) << report.minfo;
    }
    if (std::string(c.kind) == "scsi" && c.blockLength == 512 && c.megabytes.size() == 3) {
      // 15 MB is FAT12, 17 MB FAT16 below 32 MB; 33 MB has a volume of 32 MB and more.
      EXPECT_EQ(listed[0].type, 0x01u);
      EXPECT_EQ(listed[2].type, 0x04u);
      EXPECT_EQ(listed[3].type, 0x06u);
    }
    if (c.megabytes.size() > 1) {
      const Listed& extended = listed[1];
      EXPECT_EQ(extended.number, 2u);
      EXPECT_EQ(extended.type, 0x05u);
      EXPECT_EQ(extended.start, regions[1].first);
      EXPECT_EQ(extended.size, c.blocks - regions[1].first);
    }
  }
}

// 'A' on media larger than one FAT partition can be (1.3 GB of 2048-byte blocks on a SCSI
// unit, 2.3 GB of 512-byte blocks on an IDE unit): the offered 1023 MB is taken at once, and
// the partition written is that figure in whole cylinders, holding a volume fsck.fat accepts.
TEST_F(AtHddFormatTest, SelectAllOnALargeMediumWritesTheOfferedPartition) {
  if (!HaveTool("sfdisk") || !HaveTool("fsck.fat")) GTEST_SKIP() << "checker tools missing";
  struct Case {
    const char* kind;
    uint32_t blockLength;
    uint32_t blocks;
    // 1023 MB raised to whole cylinders, or lowered where raising it would make 1024 MB
    uint32_t region;
  } cases[] = {{"scsi", 2048, 635000, 522240}, {"ide", 512, 4500000, 2095632}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.blockLength);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(c.blocks, c.blockLength, c.kind);
    const uint32_t track = std::string(c.kind) == "ide" ? 63 : 32;
    ScriptKeys(("Enter a Enter \"BIG\" Enter " + DoneKeys(0) + "Enter").c_str());
    ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(CellText(PageAtWait(2), 23, 18, 10), "1023      ");
    EXPECT_FALSE(BoxShownAtAnyWait(kMessage13, 0x4E));
    EXPECT_TRUE(BoxIsShown(PageAtWait(WaitCount() - 1), kNotice1, 0x70));

    std::vector<Listed> listed = SfdiskDump(image_, c.blockLength);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].start, track);
    EXPECT_EQ(listed[0].size, c.region - track);
    EXPECT_EQ(listed[0].type, 0x06u);
    FatToolReport report = CheckFatTools(image_, uint64_t{track} * c.blockLength, uint64_t{c.region - track} * c.blockLength);
    EXPECT_TRUE(FsckAccepts(report)) << report.fsck;
    EXPECT_NE(report.fsck.find("16 bit entries"), std::string::npos) << report.fsck;
  }
}

// The cylinder, head and sector bytes of `block` in 16 x 63 (cylinder modulo 1024).
std::vector<uint8_t> IdeChs(uint32_t block) {
  uint32_t cylinder = block / 1008, head = block % 1008 / 63, sector = block % 63 + 1;
  return {static_cast<uint8_t>(head), static_cast<uint8_t>(sector | (cylinder >> 2 & 0xC0)),
          static_cast<uint8_t>(cylinder & 0xFF)};
}

// The medium already carries two partitions with files in them: two more are appended, the
// kept volumes stay byte for byte, the new ones are reachable through the grown chain, and
// CHS values past cylinder 1023 are written modulo 1024.
TEST_F(AtHddFormatTest, AppendingKeepsPartitionsAndReachesTheNewOnes) {
  if (!HaveTool("sfdisk") || !HaveTool("mcopy")) GTEST_SKIP() << "checker tools missing";
  const uint32_t blocks = 1200000;  // 1190 cylinders of 16 x 63 and a part
  StartUnit(blocks, 512, "ide");
  ScriptKeys((CreateKeys({300, 100}, {"KEPT0", "KEPT1"}) + DoneKeys(1) + "Enter").c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
  auto regions = Regions({300, 100, 100, 52}, 1008);
  std::ofstream(Path("note.txt")) << "kept across the edit\n";
  for (int i = 0; i < 2; ++i) {
    std::string at = image_ + "@@" + std::to_string((uint64_t{regions[i].first} + 63) * 512);
    CommandResult copy = RunCommand("mcopy -i '" + at + "' '" + Path("note.txt") + "' ::NOTE.TXT");
    ASSERT_EQ(copy.status, 0) << copy.output;
  }
  uint64_t kept[2];
  for (int i = 0; i < 2; ++i) kept[i] = HashBytes(image_, (uint64_t{regions[i].first} + 63) * 512, (uint64_t{regions[i].second} - 63) * 512);

  uint16_t existing = 0;
  ASSERT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
  ASSERT_EQ(existing, 4);
  StartScreenTest();
  ScriptKeys(("Down Down " + CreateKeys({100, 52}).substr(0) + DoneKeys(3) + "Enter").c_str());
  // CreateKeys starts at the selected row: rows 2 and 3.
  ASSERT_EQ(AtHddFormat(kDriveD, existing), 0);
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_EQ(partitions[0].isNew, 0);
  EXPECT_STREQ(partitions[1].label, "KEPT1      ");

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(HashBytes(image_, (uint64_t{regions[i].first} + 63) * 512, (uint64_t{regions[i].second} - 63) * 512),
              kept[i]) << "partition " << i;
    std::string at = image_ + "@@" + std::to_string((uint64_t{regions[i].first} + 63) * 512);
    EXPECT_NE(RunCommand("mdir -i '" + at + "' ::").output.find("NOTE     TXT"), std::string::npos);
  }
  std::vector<Listed> listed = SfdiskDump(image_, 512);
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[1].start, regions[1].first);
  EXPECT_EQ(listed[1].size, blocks - regions[1].first);
  for (int i = 0; i < 4; ++i) {
    const Listed& got = listed[i == 0 ? 0 : i + 1];
    EXPECT_EQ(got.start, uint64_t{regions[i].first} + 63) << i;
    EXPECT_EQ(got.size, uint64_t{regions[i].second} - 63) << i;
  }
  for (int i = 2; i < 4; ++i) {
    FatToolReport report = CheckFatTools(image_, (uint64_t{regions[i].first} + 63) * 512,
                                         (uint64_t{regions[i].second} - 63) * 512);
    EXPECT_TRUE(FsckAccepts(report)) << "partition " << i;
  }
  CommandResult check = RunCommand("sfdisk -V " + image_);
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
  // The last partition runs from cylinder 1013 past 1023; the extended entry to cylinder 1190.
  std::vector<uint8_t> ebr = FileBytes(image_, off_t{regions[3].first} * 512, 512);
  const uint32_t first = regions[3].first + 63, last = regions[3].first + regions[3].second - 1;
  ASSERT_GE(last / 1008, 1024u);
  EXPECT_EQ(std::vector<uint8_t>(ebr.begin() + 0x1BF, ebr.begin() + 0x1C2), IdeChs(first));
  EXPECT_EQ(std::vector<uint8_t>(ebr.begin() + 0x1C3, ebr.begin() + 0x1C6), IdeChs(last));
  std::vector<uint8_t> mbr = FileBytes(image_, 0, 512);
  EXPECT_EQ(std::vector<uint8_t>(mbr.begin() + 0x1D3, mbr.begin() + 0x1D6), IdeChs(blocks - 1));
}

// A re-edit clears the signatures other tools would find only outside the partitions it
// keeps: the UDF anchors near the end of the medium go, a GPT header in the kept primary's
// first track stays with every other block of it.
TEST_F(AtHddFormatTest, AReEditClearsStaleSignaturesOnlyOutsideKeptPartitions) {
  const uint32_t blocks = 102400;
  StartUnit(blocks);
  ScriptKeys((CreateKeys({10}) + DoneKeys(0) + "Enter").c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
  std::vector<uint8_t> gpt(512, 0);
  std::memcpy(gpt.data(), "EFI PART", 8);
  std::vector<uint8_t> anchor(512, 0);
  anchor[0] = 2;  // tag identifier 2, and its checksum
  anchor[4] = 2;
  uint16_t transferred = 0;
  ASSERT_EQ(WriteBlocks(kDriveD, 1, 1, gpt.data(), 512, &transferred), 0);
  for (uint32_t block : {blocks - 257, blocks - 1}) {
    ASSERT_EQ(WriteBlocks(kDriveD, block, 1, anchor.data(), 512, &transferred), 0);
  }
  const uint64_t kept = HashBytes(image_, 512, (20480 - 1) * 512ull);  // all of row 0's region but the MBR

  uint16_t existing = 0;
  ASSERT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
  ASSERT_EQ(existing, 4);
  StartScreenTest();
  ScriptKeys(("Down " + CreateKeys({10}) + DoneKeys(1) + "Enter").c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, existing), 0);
  EXPECT_EQ(KeysLeft(), 0u) << "a re-edit asks nothing before it writes";
  EXPECT_EQ(HashBytes(image_, 512, (20480 - 1) * 512ull), kept);
  EXPECT_EQ(FileBytes(image_, 512, 512), gpt);
  EXPECT_EQ(FileBytes(image_, off_t{blocks - 257} * 512, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(FileBytes(image_, off_t{blocks - 1} * 512, 512), std::vector<uint8_t>(512, 0));
}

// What the clean-up before a new layout takes and leaves, one mark each: a GPT backup of
// 512-byte sectors in the last 512 bytes of a 2048-byte last block goes; a last block that
// merely begins with 02 00 (its tag checksum wrong) is data and stays; a re-edit whose new
// row takes all the free space to the end of the medium still clears the anchors at N - 1 and
// N - 257, which lie in that new row; a block the clean-up cannot read is the new layout's,
// and is written with zeros rather than ending the format.
TEST_F(AtHddFormatTest, TheCleanUpTakesEachStaleMarkAndLeavesData) {
  struct Mark {
    uint32_t block;
    uint32_t offset;  // within the block
    std::vector<uint8_t> bytes;
    bool cleared;
  };
  std::vector<uint8_t> anchor(16, 0);
  anchor[0] = 2;  // tag identifier 2 and, at 4, its checksum
  anchor[4] = 2;
  std::vector<uint8_t> notAnchor = anchor;
  notAnchor[4] = 0x77;
  const std::vector<uint8_t> gpt = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
  struct Case {
    const char* what;
    uint32_t blockLength;
    uint32_t blocks;
    bool reEdit;  // a 10 MB layout first, then a new row of all the rest
    std::vector<Mark> marks;
    std::string fault = "";
  };
  const std::vector<uint8_t> data = {'D', 'A', 'T', 'A'};
  const Case cases[] = {
      {"a GPT backup in the last 512 bytes at 2048", 2048, 25600, false, {{25599, 1536, gpt, true}}},
      {"02 00 with a wrong checksum in the last block", 512, 102400, false, {{102399, 0, notAnchor, false}}},
      {"anchors inside a new row to the end", 512, 102400, true,
       {{102399, 0, anchor, true}, {102400 - 257, 0, anchor, true}}},
      {"an unreadable anchor place", 512, 102400, false, {{102400 - 257, 0, data, true}}, "read-error=102143"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(c.blocks, c.blockLength, "scsi", c.fault);
    uint16_t existing = 0;
    if (c.reEdit) {
      ScriptKeys((CreateKeys({10}) + DoneKeys(0) + "Enter").c_str());
      ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
      existing = kFormatAtHdd;
      StartScreenTest();
    }
    for (const Mark& mark : c.marks) {
      std::vector<uint8_t> block = FileBytes(image_, off_t{mark.block} * c.blockLength, c.blockLength);
      std::memcpy(block.data() + mark.offset, mark.bytes.data(), mark.bytes.size());
      uint16_t transferred = 0;
      ASSERT_EQ(WriteBlocks(kDriveD, mark.block, 1, block.data(), c.blockLength, &transferred), 0);
    }
    // The marks lie where neither the erase question nor libblkid looks: nothing is asked.
    ScriptKeys(((c.reEdit ? "Down Enter a Enter Enter " : CreateKeys({10})) + DoneKeys(c.reEdit ? 1 : 0) + "Enter").c_str());
    ASSERT_EQ(AtHddFormat(kDriveD, existing), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    if (c.reEdit) {
      EXPECT_EQ(partitions[1].start + partitions[1].size, c.blocks) << "the new row does not reach the end";
    }
    for (const Mark& mark : c.marks) {
      std::vector<uint8_t> there = FileBytes(image_, off_t{mark.block} * c.blockLength + mark.offset, mark.bytes.size());
      EXPECT_EQ(there, mark.cleared ? std::vector<uint8_t>(mark.bytes.size(), 0) : mark.bytes) << "block " << mark.block;
    }
  }
}

// Deleting the last partition and making one in its place: the table is cut there and the
// new one appended; the others stay.
TEST_F(AtHddFormatTest, ReplacingTheLastPartitionThroughTheEditor) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(102400);
  ScriptKeys((CreateKeys({5, 5, 5}) + DoneKeys(2) + "Enter").c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
  auto regions = Regions({5, 5, 8}, 2048);
  uint64_t kept1 = HashBytes(image_, (uint64_t{regions[1].first} + 32) * 512, (uint64_t{regions[1].second} - 32) * 512);
  StartScreenTest();
  // Row 2: Del, " Yes "; then Enter on the empty row, 8 MB, no label.
  ScriptKeys(("Down Down Del Enter Enter \"8\" Enter Enter " + DoneKeys(2) + "Enter").c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, 4), 0);
  EXPECT_EQ(KeysLeft(), 0u);
  std::vector<Listed> listed = SfdiskDump(image_, 512);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[3].start, uint64_t{regions[2].first} + 32);
  EXPECT_EQ(listed[3].size, uint64_t{regions[2].second} - 32);
  EXPECT_EQ(HashBytes(image_, (uint64_t{regions[1].first} + 32) * 512, (uint64_t{regions[1].second} - 32) * 512),
            kept1);
  FatToolReport report = CheckFatTools(image_, (uint64_t{regions[2].first} + 32) * 512,
                                       (uint64_t{regions[2].second} - 32) * 512);
  EXPECT_TRUE(FsckAccepts(report));
}

// With an NSR format on the medium its recognition area and first anchor are erased before
// the new MBR is written; with any other format they are not touched.
TEST_F(AtHddFormatTest, NsrAreaIsErasedFirstOnlyWhenExistingIsTwo) {
  for (uint16_t existing : {2, 0, 1}) {
    SCOPED_TRACE(existing);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(102400);
    std::vector<uint8_t> marks(512, 0xA5);
    uint16_t transferred = 0;
    ASSERT_EQ(WriteBlocks(kDriveD, 256, 1, marks.data(), 512, &transferred), 0);
    Unit()->log.clear();
    // What detection found that is not this format is asked about before it is erased.
    ScriptKeys((CreateKeys({20}) + DoneKeys(0) + (existing != 0 ? "Enter " : "") + "Enter").c_str());
    ASSERT_EQ(AtHddFormat(kDriveD, existing), 0);
    EXPECT_EQ(ShownAtAnyWait("All existing data on disk will be lost."), existing != 0);
    std::vector<uint32_t> sectors = WrittenSectors();
    std::vector<SectorRun> runs = BlockWriteRuns(kDriveD);
    if (existing == 2) {
      // The recognition area in one run, the anchor (once each: the search for other
      // signatures then finds them clear), the new volume's boot sector place, the MBR.
      ASSERT_GT(runs.size(), 4u);
      EXPECT_EQ(std::vector<SectorRun>(runs.begin(), runs.begin() + 4),
                (std::vector<SectorRun>{{64, 32}, {256, 1}, {32, 1}, {0, 1}}));
      EXPECT_EQ(FileBytes(image_, 256 * 512, 512), std::vector<uint8_t>(512, 0));
    } else {
      // A Super Floppy's boot sector goes first; a blank block 0 is not written before the MBR.
      EXPECT_EQ(sectors[0], existing == 1 ? 0u : 32u);
      EXPECT_EQ(std::count(sectors.begin(), sectors.end(), 256u), 0);
      EXPECT_EQ(FileBytes(image_, 256 * 512, 512), marks);
    }
  }
}

// A failure at any one request of a whole layout's run: a write shows message 8, a read
// message 7, and neither ever notice 1; the medium-changed notice alone does not matter. The
// reads of the stale-signature scan (after its probe, before the first write) are no
// failure: the block that cannot be read is written with zeros, and the format ends well.
TEST_F(AtHddFormatTest, AFailedRequestAnywhereShowsItsMessageNeverNotice1) {
  const std::string keys = CreateKeys({2, 1, 1}) + DoneKeys(2) + "Enter";
  constexpr uint8_t kSignatureProbe = 32;
  StartUnit(20480);
  ScriptKeys(keys.c_str());
  ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
  std::vector<ModrvLogEntry> log(Unit()->log.begin(), Unit()->log.end());
  ASSERT_EQ(log.size(), Unit()->requestCount);
  size_t lastProbe = 0, firstWrite = log.size() + 1;
  for (size_t n = 1; n <= log.size(); ++n) {
    if (!log[n - 1].send && log[n - 1].code == kSignatureProbe) lastProbe = n;
    if (log[n - 1].send && log[n - 1].code == 5 && firstWrite > log.size()) firstWrite = n;
  }
  ASSERT_LT(lastProbe, firstWrite);
  size_t writes = 0, scanReads = 0;
  for (size_t n = 1; n <= log.size(); ++n) {
    const ModrvLogEntry& request = log[n - 1];
    bool write = request.send && request.code == 5;
    bool read = !request.send && request.code == 10;
    if (!write && !read) continue;
    writes += write;
    bool scanRead = read && n > lastProbe && n < firstWrite;
    scanReads += scanRead;
    SCOPED_TRACE(testing::Message() << "request " << n << (write ? " (write)" : " (read)"));
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(20480, 512, "scsi", "fail-request=" + std::to_string(n));
    ScriptKeys(keys.c_str());
    uint32_t block = request.sector;  // 512-byte blocks: the sector is the block
    EXPECT_EQ(AtHddFormat(kDriveD, 0), scanRead ? kStatusOk : write ? kStatusWriteError : kStatusReadError);
    EXPECT_EQ(KeysLeft(), 0u);
    if (scanRead) {
      EXPECT_TRUE(BoxIsShown(PageAtWait(WaitCount() - 1), kNotice1, 0x70)) << ShowPage(PageAtWait(WaitCount() - 1));
      bool zeroed = false;
      for (const ModrvLogEntry& entry : Unit()->log) {
        zeroed = zeroed || (entry.send && entry.code == 5 && entry.sector <= block && entry.sector + entry.count > block);
      }
      EXPECT_TRUE(zeroed) << "the unreadable block " << block << " was not written";
      continue;
    }
    EXPECT_TRUE(BoxIsShown(PageAtWait(WaitCount() - 1), write ? kMessage8 : kMessage7, 0x4E))
        << ShowPage(PageAtWait(WaitCount() - 1));
    for (size_t w = 0; w < WaitCount(); ++w) EXPECT_FALSE(BoxIsShown(PageAtWait(w), kNotice1, 0x70)) << w;
  }
  EXPECT_GT(scanReads, 0u);
  // The MBR and two EBRs, three requests for each volume (the old boot sector cleared, the
  // FATs and root directory, the new boot sector) and the boot code.
  EXPECT_EQ(writes, 13u);
}

// The heap failing at any one request of a whole layout's run: a buffer the flow needs shows
// message 30 and never notice 1; a window that cannot save the screen under it is no failure.
TEST_F(AtHddFormatTest, NoMemoryAtAnyRequestShowsMessage30) {
  const std::string keys = CreateKeys({2, 1}) + DoneKeys(1) + "Enter";
  int refused = 0;
  for (uint32_t nth = 1; nth <= 60; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(20480);
    ScriptKeys(keys.c_str());
    HeapSetFault(nth, false);
    uint16_t result = AtHddFormat(kDriveD, 0);
    HeapSetFault(0, false);
    EXPECT_EQ(KeysLeft(), 0u);
    const TextPage& last = PageAtWait(WaitCount() - 1);
    if (result == kStatusNoMemory) {
      ++refused;
      EXPECT_TRUE(BoxIsShown(last, {"Not enough memory", "Push any Key."}, 0x4E)) << ShowPage(last);
      for (size_t w = 0; w < WaitCount(); ++w) EXPECT_FALSE(BoxIsShown(PageAtWait(w), kNotice1, 0x70)) << w;
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(BoxIsShown(last, kNotice1, 0x70)) << ShowPage(last);
    }
  }
  EXPECT_GE(refused, 3);  // the table writer's, the FAT builder's and the boot code copy's buffers
}
}  // namespace
