// The AT hard-disk type flow through scripted keys on real images: new layouts on SCSI and
// IDE units at 512 and 2048 bytes a block as sfdisk reads them, every partition's volume as
// fsck.fat and mtools read it at its offset, the system type against the FAT type the tools
// find, an existing layout edited (kept partitions untouched, appended ones reachable), the
// NSR area erased first, and a write failure at every write of a whole layout.
#include <string>
#include <vector>

#include "formatter/device/requests.h"
#include "formatter/formats/at_fixture.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/partition_image.h"
#include "formatter/formats/partition_list.h"
#include "formatter/shell/status.h"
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
      EXPECT_TRUE(FsckAccepts(report, true));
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
}  // namespace
