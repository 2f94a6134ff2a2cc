// Partition entries as bytes: the CHS encoding in both geometries (cylinders of 1024 and
// more written modulo 1024), the entry of a region, and the system type that follows the
// FAT builder's choice of FAT12 or FAT16.
#include "formatter/formats/partition_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formatter/formats/fat_layout.h"
#include "formatter/formats/partition_list.h"
#include "formatter/shell/main_flow.h"
#include "pc/bytes/le_bytes.h"

namespace {
struct ChsCase {
  uint16_t heads;
  uint16_t track;
  uint32_t block;
  uint32_t cylinder;  // before the cut to 10 bits
  uint8_t head;
  uint8_t sector;
};

TEST(PartitionEntry, SectorToChsInBothGeometries) {
  const ChsCase cases[] = {
      {64, 32, 0, 0, 0, 1},
      {64, 32, 31, 0, 0, 32},
      {64, 32, 32, 0, 1, 1},
      {64, 32, 2047, 0, 63, 32},
      {64, 32, 2048, 1, 0, 1},
      {64, 32, 2048 * 300 + 70, 300, 2, 7},
      {64, 32, 2048 * 1023 + 2047, 1023, 63, 32},
      {64, 32, 2048 * 1024, 1024, 0, 1},         // written as cylinder 0
      {64, 32, 2048 * 1500 + 33, 1500, 1, 2},    // written as 476
      {16, 63, 62, 0, 0, 63},
      {16, 63, 63, 0, 1, 1},
      {16, 63, 1008 * 1029 + 1007, 1029, 15, 63},  // written as 5
      {16, 63, 1008 * 2048 + 100, 2048, 1, 38},    // written as 0
  };
  for (const ChsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heads << "x" << c.track << " block " << c.block);
    heads = c.heads;
    sectorsPerTrack = c.track;
    uint8_t head = 0xEE;
    uint16_t field = 0xEEEE;
    SectorToChs(c.block, &head, &field);
    uint8_t stored[2];
    WriteLe16(stored, field);
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(stored[0] & 0x3F, c.sector);
    EXPECT_EQ((stored[0] & 0xC0) << 2 | stored[1], c.cylinder % 1024);
  }
}

TEST(PartitionEntry, EntryOfARegionDescribesItsVolume) {
  heads = 16;
  sectorsPerTrack = 63;
  CurrentUnit.blockLength = 512;
  uint8_t entry[16];
  std::memset(entry, 0xEE, sizeof entry);
  // Region of 21 cylinders at cylinder 1030 (its CHS cylinder is 6).
  MakePartitionEntry(0x80, 1008 * 1030, 21 * 1008, entry);
  const uint8_t expected[16] = {0x80, 1, 1, 6, 0x01, 15, 63, 26, 63, 0, 0, 0, 0x71, 0x52, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry[i], expected[i]) << "byte " << i;
  EXPECT_EQ(ReadLe32(entry + 12), 21u * 1008 - 63);
}

TEST(PartitionEntry, LinkEntryReachesItsLastBlock) {
  heads = 64;
  sectorsPerTrack = 32;
  uint8_t entry[16];
  MakeLinkEntry(4096, 100000 - 6144, 6144, entry);
  EXPECT_EQ(entry[0], 0);
  EXPECT_EQ(entry[4], 0x05);
  EXPECT_EQ(ReadLe32(entry + 8), 4096u);
  EXPECT_EQ(ReadLe32(entry + 12), 100000u - 6144);
  // First block 6144: cylinder 3, head 0, sector 1; last 99999: cylinder 48, head 52, sector 32.
  const uint8_t chs[] = {0, 1, 3, 0x05, 52, 32, 48};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(entry[1 + i], chs[i]) << "byte " << 1 + i;
}

struct TypeCase {
  uint32_t blockLength;
  uint32_t volumeBlocks;
  uint8_t type;
};

// The type follows what the builder makes: FAT12 (0x01) for its small volumes, FAT16
// below 32 MB (0x04), FAT16 from 32 MB (0x06). A volume of 16 MB has 15 MB after its
// reserved block, yet more clusters than FAT12 can number: the builder makes it FAT16, so
// it is 0x04.
TEST(PartitionEntry, SystemTypeFollowsTheBuilder) {
  const TypeCase cases[] = {
      {512, 15 * 2048, 0x01},     {512, 16 * 2048, 0x04},      {512, 16 * 2048 + 1, 0x04},
      {512, 32 * 2048 - 1, 0x04}, {512, 32 * 2048, 0x06},      {512, 1000 * 2048, 0x06},
      {2048, 15 * 512, 0x01},     {2048, 15 * 512 + 511, 0x04}, {2048, 32 * 512, 0x06},
  };
  for (const TypeCase& c : cases) {
    CurrentUnit.blockLength = c.blockLength;
    EXPECT_EQ(FatSystemType(c.volumeBlocks), c.type) << c.volumeBlocks << " blocks of " << c.blockLength;
    FatLayout layout{};
    ASSERT_EQ(PlanFatVolume(c.volumeBlocks, 1, c.blockLength, &layout), 0);
    EXPECT_EQ(layout.fatBits == 12, c.type == 0x01) << c.volumeBlocks;
  }
  // A volume the builder refuses is typed as the largest FAT16, also at 4 GiB, where a
  // 32-bit byte count would come out as 0 MB.
  CurrentUnit.blockLength = 2048;
  EXPECT_EQ(FatSystemType(1024 * 512), 0x06);
  EXPECT_EQ(FatSystemType(0x200000), 0x06);
}
}  // namespace
