// Reading an existing AT hard-disk type layout from real images: this program's own shape is
// read into rows, geometry and free space; every table it cannot treat safely (another
// tool's alignment, unknown types, hostile chains) is refused with message 17 before
// anything is written, and four FAT partitions in the MBR can only be looked at.
#include <string>
#include <vector>

#include "formatter/core/status.h"
#include "formatter/formats/at_fixture.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/master_boot.h"
#include "formatter/formats/partition_image.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "support/host_tools.h"

namespace {
constexpr uint32_t kBlocks = 40000;  // 19 whole cylinders of 64 x 32, and a part

// A FAT boot sector's signs and a label, where a partition's volume starts.
void PutBootSector(const std::string& path, uint32_t block, const char* label) {
  uint8_t sector[512] = {};
  WriteLe16(sector + 0x0B, 512);
  sector[0x0D] = 4;
  sector[0x10] = 2;
  std::memcpy(sector + 0x2B, label, 11);
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, sector, sizeof sector, static_cast<off_t>(block) * 512), 512);
  close(fd);
}

class PartitionRead : public AtTest {};

TEST_F(PartitionRead, OwnLayoutGivesRowsGeometryAndFreeSpace) {
  StartUnit(kBlocks);
  OwnLayout layout = PutOwnLayout(image_, kBlocks, {2, 3, 1});
  PutBootSector(image_, 32, "FIRST      ");
  PutBootSector(image_, layout.starts[2] + 32, "THIRD      ");
  heads = 1;
  sectorsPerTrack = 1;
  uint16_t count = 0;
  ASSERT_EQ(ReadPartitionTables(kDriveD, &count), kStatusOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(heads, 64);
  EXPECT_EQ(sectorsPerTrack, 32);
  ASSERT_EQ(tableCount, 3);
  EXPECT_EQ(tableImages[1].sector, layout.starts[1]);
  EXPECT_EQ(tableImages[1].parentTable, 0);
  EXPECT_EQ(tableImages[1].parentEntry, 1);
  EXPECT_EQ(tableImages[2].parentTable, 1);
  EXPECT_EQ(tableImages[2].parentEntry, 1);
  // Six cylinders used of the 19 whole ones; the partial twentieth is never offered.
  ASSERT_EQ(freeCount, 1);
  EXPECT_EQ(freeExtents[0].start, 6u * 2048);
  EXPECT_EQ(freeExtents[0].size, 13u * 2048);

  ASSERT_EQ(ReadPartitionInfo(kDriveD), kStatusOk);
  const char* labels[] = {"FIRST      ", "           ", "THIRD      "};
  const char* names[] = {"DOS", "UNKOWN", "DOS"};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(partitions[row].number, row);
    EXPECT_EQ(partitions[row].diskNumber, row);
    EXPECT_EQ(partitions[row].start, layout.starts[row]);
    EXPECT_EQ(partitions[row].size, layout.sizes[row]);
    EXPECT_EQ(partitions[row].isNew, 0);
    EXPECT_STREQ(partitions[row].label, labels[row]);
    EXPECT_STREQ(partitions[row].osName, names[row]);
  }
  for (int row = 3; row < 10; ++row) EXPECT_EQ(partitions[row].number, -1) << row;
  EXPECT_EQ(Writes(), 0u);
}

// DOS FDISK gives links the size of the next region only, and its extended partition ends
// with the last whole cylinder: the same shape, accepted.
TEST_F(PartitionRead, FdiskLinkCountsAreAccepted) {
  StartUnit(kBlocks);
  PutTable(image_, 0, 512, {{0x06, 32, 2048 - 32, 63, 32, 0x80}, {0x05, 2048, 4 * 2048}});
  PutTable(image_, 2048, 512, {{0x04, 32, 2048 - 32}, {0x05, 2048, 2048}});
  PutTable(image_, 4096, 512, {{0x01, 32, 2048 - 32}});
  uint16_t count = 0;
  EXPECT_EQ(ReadPartitionTables(kDriveD, &count), kStatusOk);
  EXPECT_EQ(count, 3);
}

// A table emptied here before (every partition deleted: the program's own record with a zero
// table) holds no layout to re-edit: detection gives 0 for it, so the flow lays out a new one,
// and the reader, were it called on it, finds no geometry in entry 0 and refuses it unwritten.
TEST_F(PartitionRead, AnEmptiedTableIsNoLayoutToReEdit) {
  StartUnit(kBlocks, 512, "ide");
  int fd = open(image_.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, MasterBootImage, 512, 0), 512);
  close(fd);
  uint16_t existing = 0xEEEE;
  ASSERT_EQ(DetectExistingFormat(kDriveD, &existing), kStatusOk);
  EXPECT_EQ(existing, 0);
  uint16_t count = 7;
  EXPECT_EQ(ReadPartitionTables(kDriveD, &count), kStatusPartitionTableInvalid);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Writes(), 0u);
}

struct HostileCase {
  const char* what;
  void (*make)(const std::string& path);
};

const HostileCase kHostile[] = {
    {"a chain that loops back to its first EBR",
     [](const std::string& p) {
       PutOwnLayout(p, kBlocks, {1, 1, 1});
       PutTable(p, 4096, 512, {{0x06, 32, 2048 - 32}, {0x05, 0, kBlocks - 2048}});
     }},
    {"an EBR that links to itself",
     [](const std::string& p) {
       PutOwnLayout(p, kBlocks, {1, 1});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}, {0x05, 0, 100}});
     }},
    {"a link outside the extended partition",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32, 0x80}, {0x05, 2048, 4096}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}, {0x05, 30000, 2048}});
     }},
    {"an extended partition beyond the medium",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks}}); }},
    {"eleven table sectors",
     [](const std::string& p) { PutOwnLayout(p, kBlocks, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}); }},
    {"a type 0x07 entry",
     [](const std::string& p) {
       PutOwnLayout(p, kBlocks, {2});
       PutTable(p, 0, 512, {{0x06, 32, 4096 - 32, 63, 32, 0x80}, {0x07, 4096, 2048}});
     }},
    {"a type 0 entry with a count",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 32, 4096 - 32, 63, 32}, {0x00, 4096, 2048}}); }},
    {"MBR entry 0 with end sector 0",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 32, 4096 - 32, 63, 0}}); }},
    {"a last EBR without a FAT entry",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}, {0x05, 2048, kBlocks - 4096}});
       PutTable(p, 4096, 512, {});
     }},
    {"an EBR without the signature",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}}, false);
     }},
    {"partitions larger than the whole cylinders",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 32, 19 * 2048, 63, 32}}); }},
    {"a partition that does not start one track after its table sector",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 2048, 4096, 63, 32}}); }},
    {"a second EBR that does not start where the region before it ends",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}, {0x05, 4096, kBlocks - 6144}});
       PutTable(p, 6144, 512, {{0x06, 32, 2048 - 32}});
     }},
    {"an extended partition before the primary",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x05, 2048, kBlocks - 2048, 63, 32}, {0x06, 32, 2048 - 32, 63, 32}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}});
     }},
    {"two FAT partitions in the MBR",
     [](const std::string& p) { PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x06, 2048, 2048}}); }},
    {"an EBR with its partition in entry 1",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       PutTable(p, 2048, 512, {{}, {0x06, 32, 2048 - 32}});
     }},
    {"an EBR with a second, empty FAT entry",
     [](const std::string& p) {
       PutTable(p, 0, 512, {{0x06, 32, 2048 - 32, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       PutTable(p, 2048, 512, {{0x06, 32, 2048 - 32}, {}, {}, {0x01, 0, 0}});
     }},
    {"eleven FAT partitions",
     [](const std::string& p) {
       // Two partitions in each of five EBRs: eleven with the MBR's, in only six tables.
       PutTable(p, 0, 512, {{0x06, 32, 1000, 63, 32}, {0x05, 2048, kBlocks - 2048}});
       for (uint32_t i = 0; i < 5; ++i) {
         uint32_t at = 2048 * (i + 1);
         std::vector<HandEntry> ebr = {{0x06, 32, 500}, {0x06, 600, 500}};
         if (i < 4) ebr.push_back({0x05, at, 2048});
         PutTable(p, at, 512, ebr);
       }
     }},
};

TEST_F(PartitionRead, TablesThisProgramCannotTreatGiveMessage17AndWriteNothing) {
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.what);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(kBlocks);
    c.make(image_);
    uint64_t before = HashFile(image_);
    uint16_t savedHeads = heads = 64, savedTrack = sectorsPerTrack = 32;
    ScriptKeys("Enter");
    EXPECT_EQ(AtHddFormat(kDriveD, 4), kStatusPartitionTableInvalid);
    EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage17, 0x4E)) << ShowPage(PageAtWait(0));
    EXPECT_EQ(WaitCount(), 1u);
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(HashFile(image_), before);
    // A refused layout leaves the geometry in use as it was.
    EXPECT_EQ(heads, savedHeads);
    EXPECT_EQ(sectorsPerTrack, savedTrack);
  }
}

// The layout sfdisk makes by default: one partition at block 2048.
TEST_F(PartitionRead, SfdiskLayoutAtBlock2048GivesMessage17) {
  if (!HaveTool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  StartUnit(kBlocks);
  ModrvStop(false);
  CommandResult made = RunCommand("echo 'start=2048, type=6, bootable' | sfdisk -q " + image_);
  ASSERT_EQ(made.status, 0) << made.output;
  StartUnit(kBlocks);
  uint64_t before = HashFile(image_);
  ScriptKeys("Enter");
  EXPECT_EQ(AtHddFormat(kDriveD, 4), kStatusPartitionTableInvalid);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage17, 0x4E)) << ShowPage(PageAtWait(0));
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(HashFile(image_), before);
}

// Four FAT partitions in the MBR: message 27, then the editor offers only "   Quit"; the
// flow ends as if the user had left, and nothing is written.
TEST_F(PartitionRead, FourPrimariesGiveMessage27AndAViewOnlyEditor) {
  StartUnit(kBlocks);
  PutTable(image_, 0, 512,
           {{0x06, 32, 2048 - 32, 63, 32, 0x80}, {0x06, 2048, 4096}, {0x04, 8192, 2048}, {0x01, 12288, 1024}});
  PutBootSector(image_, 2048, "SECOND     ");
  uint64_t before = HashFile(image_);
  ScriptKeys("Enter Enter");
  EXPECT_EQ(AtHddFormat(kDriveD, 4), 1);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage27, 0x4E)) << ShowPage(PageAtWait(0));
  ASSERT_EQ(WaitCount(), 2u);
  const TextPage& editor = PageAtWait(1);
  EXPECT_NE(PageAsText(editor).find("[ PARTITION TABLE ]"), std::string::npos) << ShowPage(editor);
  EXPECT_NE(PageAsText(editor).find("   Quit"), std::string::npos) << ShowPage(editor);
  EXPECT_NE(PageAsText(editor).find("SECOND"), std::string::npos) << ShowPage(editor);
  EXPECT_EQ(PageAsText(editor).find("   Done"), std::string::npos) << ShowPage(editor);
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(HashFile(image_), before);
  EXPECT_EQ(partitions[1].start, 2048u);
  EXPECT_EQ(partitions[1].size, 4096u + 32);
}

// A table sector that cannot be read: message 7, nothing written.
TEST_F(PartitionRead, UnreadableTablesGiveMessage7) {
  for (const char* fault : {"read-error=0", "read-error=2048"}) {
    SCOPED_TRACE(fault);
    ModrvStop(false);
    unlink(Path("at.img").c_str());
    StartScreenTest();
    StartUnit(kBlocks, 512, "scsi", fault);
    PutOwnLayout(image_, kBlocks, {1, 1});
    ScriptKeys("Enter");
    EXPECT_EQ(AtHddFormat(kDriveD, 4), kStatusReadError);
    EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage7, 0x4E)) << ShowPage(PageAtWait(0));
    EXPECT_EQ(Writes(), 0u);
  }
}
}  // namespace
