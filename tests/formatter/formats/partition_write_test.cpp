// Writing the tables of an edited layout on real images, the lists changed through the
// editor's own list operations: a new layout as sfdisk reads it, and on an existing layout
// the append after kept partitions (links grown to the end of the medium), the cut after
// deleted ones, a replaced last partition, and every partition deleted. Kept partitions'
// volumes are hashed before and after.
#include <cstdio>
#include <string>
#include <vector>

#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/at_fixture.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/partition_image.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "formatter/shell/windows.h"
#include "support/host_tools.h"

namespace {
constexpr uint32_t kBlocks = 60000;

// sfdisk's partition lines, "N start size type[ bootable]", one a line, numbered as sfdisk
// numbers them (1-4 in the MBR, 5 on for the chain).
std::string SfdiskPartitions(const std::string& image) {
  CommandResult dump = RunCommand("sfdisk --dump " + image);
  EXPECT_EQ(dump.status, 0) << dump.output;
  std::string lines;
  size_t at = 0;
  while ((at = dump.output.find(image, at)) != std::string::npos) {
    size_t end = dump.output.find('\n', at);
    std::string line = dump.output.substr(at + image.size(), end - at - image.size());
    at = end;
    unsigned number = 0;
    unsigned long start = 0, size = 0;
    char type[8] = {};
    if (std::sscanf(line.c_str(), "%u : start=%lu, size=%lu, type=%7[^,\n]", &number, &start, &size, type) != 4) continue;
    lines += std::to_string(number) + " " + std::to_string(start) + " " + std::to_string(size) + " " + type +
             (line.find("bootable") != std::string::npos ? " bootable" : "") + "\n";
  }
  return lines;
}

class PartitionWrite : public AtTest {
 protected:
  // A new partition in the next empty row, of `megabytes`, as the editor makes it.
  void Create(uint32_t megabytes) {
    int row = 0;
    while (row < kPartitionRows && partitions[row].number != -1) ++row;
    ASSERT_LT(row, kPartitionRows);
    PartitionInfo record;
    GetPartition(static_cast<uint16_t>(row), &record);
    uint32_t size = static_cast<uint32_t>((uint64_t{megabytes} << 20) / CurrentUnit.blockLength);
    uint32_t start = 0;
    ASSERT_EQ(AllocateExtent(kEditorModeAt, &size, &start), 0) << megabytes << " MB";
    record.number = static_cast<int16_t>(row);
    std::strcpy(record.osName, "DOS");
    std::memcpy(record.label, "           ", 12);
    record.size = size;
    record.start = start;
    record.isNew = 1;
    PutPartition(static_cast<uint16_t>(row), &record);
  }
  void DeleteLast() {
    int row = kPartitionRows - 1;
    while (row >= 0 && partitions[row].number == -1) --row;
    ASSERT_GE(row, 0);
    PartitionInfo record;
    GetPartition(static_cast<uint16_t>(row), &record);
    record.number = -1;
    PutPartition(static_cast<uint16_t>(row), &record);
  }
  void ReadExisting() {
    uint16_t count = 0;
    ASSERT_EQ(ReadPartitionTables(kDriveD, &count), kStatusOk);
    ASSERT_EQ(ReadPartitionInfo(kDriveD), kStatusOk);
  }
  uint16_t Write(uint16_t existing) {
    WindowRec progress;
    OpenProgressWindow(&progress);
    uint16_t status = WritePartitionTables(kDriveD, existing);
    CloseWindow(&progress);
    return status;
  }
  // The lists of a new layout on the SCSI unit's 64 x 32 geometry.
  void NewLayout() {
    heads = 64;
    sectorsPerTrack = 32;
    ClearTableImages();
    NewPartitionLayout();
    ClearPartitions();
  }
  // Hash of the volume of region `row` as it stands now (everything after its first track).
  uint64_t VolumeHash(uint32_t start, uint32_t size) {
    return HashBytes(image_, (uint64_t{start} + 32) * 512, (uint64_t{size} - 32) * 512);
  }
};

TEST_F(PartitionWrite, NewLayoutOfThreeAsSfdiskReadsIt) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  NewLayout();
  Create(2);
  Create(10);
  Create(3);
  ASSERT_EQ(Write(0), kStatusOk);
  // 2048-block cylinders: regions 0-4095, 4096-24575, 24576-30719.
  EXPECT_EQ(SfdiskPartitions(image_),
            "1 32 4064 1 bootable\n"
            "2 4096 55904 5\n"
            "5 4128 20448 1\n"
            "6 24608 6112 1\n");
  // The EBRs, the last first, then the MBR that makes them visible.
  EXPECT_EQ(WrittenSectors(), (std::vector<uint32_t>{24576, 4096, 0}));
}

// Two partitions kept, two appended: the chain's links are grown to the end of the medium
// (the layout was made for a smaller one), the kept volumes stay as they were.
TEST_F(PartitionWrite, AppendAfterKeptPartitionsGrowsTheChain) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  OwnLayout old = PutOwnLayout(image_, 30000, {2, 3});
  std::vector<uint8_t> pattern = Pattern(4096, 3);
  uint16_t transferred = 0;
  ASSERT_EQ(WriteBlocks(kDriveD, 100, 8, pattern.data(), 512, &transferred), 0);
  ASSERT_EQ(WriteBlocks(kDriveD, old.starts[1] + 32, 8, pattern.data(), 512, &transferred), 0);
  uint64_t kept0 = VolumeHash(old.starts[0], old.sizes[0]);
  uint64_t kept1 = VolumeHash(old.starts[1], old.sizes[1]);
  size_t writesBefore = Writes();
  ClearTableImages();
  ReadExisting();
  Create(1);
  Create(2);
  ASSERT_EQ(Write(4), kStatusOk);
  EXPECT_EQ(SfdiskPartitions(image_),
            "1 32 4064 6 bootable\n"
            "2 4096 55904 5\n"
            "5 4128 6112 6\n"
            "6 10272 2016 1\n"
            "7 12320 4064 1\n");
  EXPECT_EQ(VolumeHash(old.starts[0], old.sizes[0]), kept0);
  EXPECT_EQ(VolumeHash(old.starts[1], old.sizes[1]), kept1);
  // The two new EBRs (the last first), the MBR rewritten with its grown extended entry, then
  // EBR 1 with the new link that makes them visible; no kept partition's volume is written.
  std::vector<uint32_t> sectors = WrittenSectors();
  sectors.erase(sectors.begin(), sectors.begin() + static_cast<long>(writesBefore));
  EXPECT_EQ(sectors, (std::vector<uint32_t>{12288, 10240, 0, 4096}));
  CommandResult check = RunCommand("sfdisk -V " + image_);
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
}

TEST_F(PartitionWrite, ReplacingTheLastPartitionCutsAndAppends) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  OwnLayout old = PutOwnLayout(image_, kBlocks, {2, 3, 4});
  uint64_t kept1 = VolumeHash(old.starts[1], old.sizes[1]);
  ClearTableImages();
  ReadExisting();
  DeleteLast();
  Create(1);
  EXPECT_EQ(partitions[2].start, old.starts[2]);
  ASSERT_EQ(Write(4), kStatusOk);
  EXPECT_EQ(SfdiskPartitions(image_),
            "1 32 4064 6 bootable\n"
            "2 4096 55904 5\n"
            "5 4128 6112 6\n"
            "6 10272 2016 1\n");
  EXPECT_EQ(VolumeHash(old.starts[1], old.sizes[1]), kept1);
}

TEST_F(PartitionWrite, DeletingTrailingPartitionsCutsTheChain) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  PutOwnLayout(image_, kBlocks, {2, 3, 4});
  ClearTableImages();
  ReadExisting();
  DeleteLast();
  DeleteLast();
  ASSERT_EQ(Write(4), kStatusOk);
  EXPECT_EQ(SfdiskPartitions(image_), "1 32 4064 6 bootable\n");
  EXPECT_EQ(WrittenSectors(), (std::vector<uint32_t>{0}));
}

// Every partition deleted and one made: the MBR keeps its boot program, gets one entry.
TEST_F(PartitionWrite, AllDeletedThenOneNewKeepsTheBootProgram) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  PutOwnLayout(image_, kBlocks, {2, 3});
  std::vector<uint8_t> mbr(512);
  uint16_t transferred = 0;
  ASSERT_EQ(ReadBlocks(kDriveD, 0, 1, mbr.data(), 512, &transferred), 0);
  std::memset(mbr.data(), 0xC3, 0x1BE);
  ASSERT_EQ(WriteBlocks(kDriveD, 0, 1, mbr.data(), 512, &transferred), 0);
  ClearTableImages();
  ReadExisting();
  DeleteLast();
  DeleteLast();
  ASSERT_EQ(freeCount, 1);
  EXPECT_EQ(freeExtents[0].start, 0u);
  Create(5);
  ASSERT_EQ(Write(4), kStatusOk);
  EXPECT_EQ(SfdiskPartitions(image_), "1 32 10208 1 bootable\n");
  EXPECT_EQ(FileBytes(image_, 0, 0x1BE), std::vector<uint8_t>(0x1BE, 0xC3));
}

// Only the MBR's partition kept: the extended entry goes into its first free entry.
TEST_F(PartitionWrite, AppendAfterTheMbrPartitionAddsTheExtendedEntry) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  PutOwnLayout(image_, kBlocks, {2});
  ClearTableImages();
  ReadExisting();
  Create(1);
  Create(1);
  ASSERT_EQ(Write(4), kStatusOk);
  EXPECT_EQ(SfdiskPartitions(image_),
            "1 32 4064 6 bootable\n"
            "2 4096 55904 5\n"
            "5 4128 2016 1\n"
            "6 6176 2016 1\n");
}
// A new layout of six partitions, a chain of five EBRs, as sfdisk reads it and as the reader
// takes it back: each EBR where its region starts and linked from the one before it, each row
// with its region and the label of the volume built in it, and the free space after the last.
TEST_F(PartitionWrite, AChainOfFiveEbrsReadsBackRowByRow) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  NewLayout();
  const uint32_t megabytes[6] = {2, 1, 3, 1, 4, 2};  // 1 MB is one 2048-block cylinder
  for (uint32_t size : megabytes) Create(size);
  ASSERT_EQ(Write(0), kStatusOk);
  std::vector<uint32_t> starts, sizes;
  for (int row = 0; row < 6; ++row) {
    starts.push_back(partitions[row].start);
    sizes.push_back(partitions[row].size);
    char label[12];
    std::snprintf(label, sizeof label, "PART%d      ", row);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, starts[row] + 32, sizes[row] - 32, 1, 4, label, &freeMegabytes, 64, 32), 0);
  }
  EXPECT_EQ(SfdiskPartitions(image_),
            "1 32 4064 1 bootable\n"
            "2 4096 55904 5\n"
            "5 4128 2016 1\n"
            "6 6176 6112 1\n"
            "7 12320 2016 1\n"
            "8 14368 8160 1\n"
            "9 22560 4064 1\n");
  CommandResult check = RunCommand("sfdisk -V " + image_);
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;

  ClearTableImages();
  ClearPartitions();
  heads = sectorsPerTrack = 1;
  uint16_t count = 0;
  ASSERT_EQ(ReadPartitionTables(kDriveD, &count), kStatusOk);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(heads, 64);
  EXPECT_EQ(sectorsPerTrack, 32);
  ASSERT_EQ(tableCount, 6);
  for (uint16_t i = 1; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tableImages[i].sector, starts[i]);
    EXPECT_EQ(tableImages[i].parentTable, i - 1);
    EXPECT_EQ(tableImages[i].parentEntry, 1);
  }
  ASSERT_EQ(freeCount, 1);
  EXPECT_EQ(freeExtents[0].start, 13u * 2048);
  EXPECT_EQ(freeExtents[0].size, (kBlocks / 2048 - 13) * 2048);
  ASSERT_EQ(ReadPartitionInfo(kDriveD), kStatusOk);
  for (int16_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(partitions[row].number, row);
    EXPECT_EQ(partitions[row].start, starts[row]);
    EXPECT_EQ(partitions[row].size, sizes[row]);
    EXPECT_EQ(partitions[row].isNew, 0);
    EXPECT_EQ(std::string(partitions[row].label), "PART" + std::to_string(row) + "      ");
    EXPECT_STREQ(partitions[row].osName, "DOS");
  }
  EXPECT_EQ(partitions[6].number, -1);
}
}  // namespace
